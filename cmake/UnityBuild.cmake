# Unity builds: each library and test program is compiled in batches of QM_UNITY_BATCH sources
# joined into one translation unit, so the headers, templates and test-framework code that its
# files share are parsed and generated (with the sanitizers' instrumentation) once per batch
# instead of once per file. Set QM_UNITY=OFF to compile file by file.
#
# Sources of one batch share one scope: a file whose file-local names (helpers in an anonymous
# namespace, `using` aliases, static functions) repeat another file's of the same target is
# compiled alone, listed below. A new file that clashes fails to compile with "redefinition of"
# or "ambiguous"; rename its local name or add it here.

# qm_unity_alone(TARGET files...): TARGET compiles these sources (relative to the repository
# root) each on its own.
function(qm_unity_alone target)
  if(NOT TARGET ${target})
    return()
  endif()
  list(TRANSFORM ARGN PREPEND "${PROJECT_SOURCE_DIR}/")
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

qm_unity_alone(qm_artwork
  Engine/Artwork/RasterFillConversion.cpp)
qm_unity_alone(qm_document
  Engine/Document/ArtworkAssets.cpp
  Engine/Document/DesignFileWriter.cpp
  Engine/Document/PackageWriter.cpp)
qm_unity_alone(qm_editing
  Engine/Editing/LetteringBaselineEditing.cpp
  Engine/Editing/SequenceOptimizer.cpp
  Engine/Editing/VectorPathConversion.cpp)
qm_unity_alone(qm_formats
  Engine/Formats/Codecs/DSTCodec.cpp
  Engine/Formats/Codecs/EXPCodec.cpp
  Engine/Formats/Codecs/HUSCodec.cpp
  Engine/Formats/Codecs/HUSStitchStreams.cpp
  Engine/Formats/Codecs/JEFCodec.cpp
  Engine/Formats/Codecs/PATCodec.cpp
  Engine/Formats/Codecs/PECCodec.cpp
  Engine/Formats/Codecs/PESCodec.cpp
  Engine/Formats/Codecs/SEWCodec.cpp
  Engine/Formats/Codecs/SHVCodec.cpp
  Engine/Formats/Codecs/TenOCodec.cpp
  Engine/Formats/Codecs/U01Codec.cpp
  Engine/Formats/Codecs/VIPCodec.cpp
  Engine/Formats/Codecs/VP3Codec.cpp
  Engine/Formats/Codecs/XXXCodec.cpp
  Engine/Formats/Color/MachinePalettes.cpp)
qm_unity_alone(qm_generation
  Engine/Generation/PhotoCoverageFill.cpp
  Engine/Generation/SatinGenerator.cpp
  Engine/Generation/SewingClipCutting.cpp
  Engine/Generation/StitchFootprint.cpp)
qm_unity_alone(qm_geometry
  Engine/Geometry/ParallelOffset.cpp
  Engine/Geometry/PathSimplification.cpp
  Engine/Geometry/PolygonGeometry.cpp)
qm_unity_alone(qm_lettering
  Engine/Lettering/MonogramPreparation.cpp)
qm_unity_alone(qm_production
  Engine/Production/Checks/QualityLint.cpp
  Engine/Production/Diagnostics/DiagnosticSubmission.cpp
  Engine/Production/Export/AppliqueCutterExport.cpp
  Engine/Production/Export/MachineExport.cpp
  Engine/Production/Export/MachineProfile.cpp
  Engine/Production/Export/MachineTransfer.cpp
  Engine/Production/HoopSplit/HoopSplitPlanning.cpp)
qm_unity_alone(qm_render
  Render/Scene/StitchHitTester.cpp)
qm_unity_alone(qm_test_app_editor
  tests/App/Editor/EditorCommandsTests.cpp
  tests/App/Editor/PreviewTests.cpp
  tests/App/Playback/PlaybackCommandsTests.cpp
  tests/App/Sequence/SequenceViewTests.cpp)
qm_unity_alone(qm_test_app_shell
  tests/App/Kit/ClockTests.cpp
  tests/App/Sessions/RecoveryArchiveTests.cpp
  tests/App/Sessions/WindowPlacementTests.cpp)
qm_unity_alone(qm_test_document
  tests/Engine/Document/DesignFileReaderTests.cpp
  tests/Engine/Document/DesignFileWriterTests.cpp
  tests/Engine/Document/DesignJsonPreservationTests.cpp
  tests/Engine/Document/ImportedStitchEditingTests.cpp
  tests/Engine/Document/PackageReaderTests.cpp
  tests/Engine/Document/PackageWriterTests.cpp
  tests/Engine/Document/QMDesignDocumentTests.cpp
  tests/Engine/Document/StitchCacheCodecTests.cpp
  tests/Engine/Document/ZipSliceTests.cpp)
qm_unity_alone(qm_test_editing
  tests/Engine/Editing/DesignResizeTests.cpp
  tests/Engine/Editing/LetteringBaselineTests.cpp
  tests/Engine/Editing/ObjectTransformTests.cpp
  tests/Engine/Editing/SelectionHandleTests.cpp
  tests/Engine/Editing/UndoStackTests.cpp
  tests/Engine/Editing/VectorPathConversionTests.cpp)
qm_unity_alone(qm_test_engine_base
  tests/Engine/Geometry/BezierPathTests.cpp
  tests/Engine/Geometry/MillimetreGeometryTests.cpp
  tests/Engine/Geometry/ParallelOffsetTests.cpp
  tests/Engine/Geometry/PolygonGeometryTests.cpp
  tests/Engine/Model/PaletteEditingTests.cpp
  tests/Engine/Model/StitchParameterTests.cpp
  tests/Engine/Stitches/StitchJsonTextTests.cpp
  tests/Engine/Stitches/StitchSequenceTests.cpp
  tests/Engine/Vector/DXFVectorReaderTests.cpp
  tests/Engine/Vector/SVGReaderTests.cpp)
qm_unity_alone(qm_test_formats
  tests/Engine/Formats/CSDCodecTests.cpp
  tests/Engine/Formats/CodecPreflightTests.cpp
  tests/Engine/Formats/ColourTableCodecTests.cpp
  tests/Engine/Formats/DSZCodecTests.cpp
  tests/Engine/Formats/HUSCodecTests.cpp
  tests/Engine/Formats/JEFCodecTests.cpp
  tests/Engine/Formats/LabColorTests.cpp
  tests/Engine/Formats/PATCodecTests.cpp
  tests/Engine/Formats/PECCodecTests.cpp
  tests/Engine/Formats/PESCodecTests.cpp
  tests/Engine/Formats/SEWPCSCodecTests.cpp
  tests/Engine/Formats/SHVCodecTests.cpp
  tests/Engine/Formats/TAPCodecTests.cpp
  tests/Engine/Formats/U01TenOCodecTests.cpp
  tests/Engine/Formats/VP3CodecTests.cpp
  tests/Engine/Formats/WriterReportTests.cpp
  tests/Engine/Formats/WriterRoundTripTests.cpp)
qm_unity_alone(qm_test_generation
  tests/Engine/Generation/ContourFillTests.cpp
  tests/Engine/Generation/CrossStitchFillTests.cpp
  tests/Engine/Generation/FillGeneratorTests.cpp
  tests/Engine/Generation/GoldenDesignTests.cpp
  tests/Engine/Generation/MotifGeneratorTests.cpp
  tests/Engine/Generation/PhotoCoverageFillTests.cpp
  tests/Engine/Generation/RowFillOrderTests.cpp
  tests/Engine/Generation/SatinBlendTests.cpp
  tests/Engine/Generation/SatinGeneratorTests.cpp
  tests/Engine/Generation/SatinSplitPathsTests.cpp
  tests/Engine/Generation/SewingClipTests.cpp
  tests/Engine/Generation/TiesTests.cpp)
qm_unity_alone(qm_test_lettering
  tests/Engine/Lettering/LetteringSewingTests.cpp
  tests/Engine/Lettering/MonogramTests.cpp)
qm_unity_alone(qm_test_production
  tests/Engine/Production/DiagnosticReportTests.cpp
  tests/Engine/Production/DiagnosticSubmissionTests.cpp
  tests/Engine/Production/HoopSplitTests.cpp
  tests/Engine/Production/MachineExportTests.cpp
  tests/Engine/Production/MachineTransferTests.cpp
  tests/Engine/Production/ProductionOrderTests.cpp
  tests/Engine/Production/StitchOutReportTests.cpp)
qm_unity_alone(qm_test_recovery
  tests/Engine/Recovery/BlockRecoveryTests.cpp)
qm_unity_alone(qm_vector
  Engine/Vector/SVGReader.cpp)
qm_unity_alone(qm_app_models
  App/Editor/DesignEditorModelPreviews.cpp
  App/Export/MachineTransferSheetModel.cpp
  App/Inspector/ThreadNames.cpp
  App/Library/LibrarySessions.cpp
  App/Sequence/SequenceOptimizationModel.cpp
  App/Sessions/DocumentWindowCommands.cpp)
qm_unity_alone(qm_app_views
  App/Inspector/Views/ObjectInspectorView.cpp
  App/Kit/Views/QtDialogService.cpp
  App/Sequence/Views/SequencePanel.cpp
  App/Sequence/Views/StitchListView.cpp
  App/Shell/Views/PreviewOnlySheet.cpp)
