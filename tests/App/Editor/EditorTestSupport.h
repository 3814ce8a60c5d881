#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Clock.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/CoverSpacing.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Model/Design.h"

namespace qm {

// Test access to the editor's private setters, for the setter rules that no operation reaches
// directly.
struct DesignEditorModelAccess {
    static void assignDesign(DesignEditorModel& editor, Design design) { editor.assignDesign(std::move(design)); }
    static void setPendingUnderlaySuggestions(DesignEditorModel& editor, std::vector<UnderlaySuggestion> list)
    {
        editor.setPendingUnderlaySuggestions(std::move(list));
    }
    static void setArtworkPreview(DesignEditorModel& editor, std::optional<ArtworkLayer> layer)
    {
        editor.setArtworkPreview(std::move(layer));
    }
    // As a document written by a newer version opens.
    static void setReadOnly(DesignEditorModel& editor, bool readOnly) { editor.isReadOnly_ = readOnly; }
};

namespace test {

// A deterministic id: the number in the last twelve hex digits.
inline Uuid id(std::uint64_t n)
{
    Uuid value;
    for (int i = 0; i < 8; ++i)
        value.bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    value.bytes[0] = 0xE1;
    return value;
}

inline ObjectBase base(std::uint64_t n, const std::string& name, std::int64_t colorIndex = 0)
{
    return ObjectBase(id(n), name, colorIndex, Provenance::authored, true, false);
}

inline Polyline line(std::vector<FPoint> points, bool closed = false)
{
    return Polyline{std::move(points), closed};
}

// A straight run from (x, y) to (x + 20, y).
inline DesignObject run(std::uint64_t n, double x = 0, double y = 0, std::int64_t colorIndex = 0)
{
    return RunObject(base(n, "Run " + std::to_string(n), colorIndex), line({{x, y}, {x + 20, y}}),
                     RunParameters(2.5, 1, false, false, 1.0));
}

// A vertical satin column 4 mm wide and 20 mm long centred on x.
inline DesignObject satin(std::uint64_t n, double x = 0, std::int64_t colorIndex = 0)
{
    SatinParameters parameters(0.4, 0.2, Underlay({UnderlayKind::centerRun}, 2.0, 0.3), CornerStyle::miter, 10.0);
    return SatinObject(base(n, "Satin " + std::to_string(n), colorIndex),
                       SatinRails(line({{x - 2, -10}, {x - 2, 10}}), line({{x + 2, -10}, {x + 2, 10}})), parameters);
}

// A square fill of the given side with its corner at (x, y).
inline DesignObject fill(std::uint64_t n, double x = 0, double y = 0, double side = 20, std::int64_t colorIndex = 0)
{
    return FillObject(base(n, "Fill " + std::to_string(n), colorIndex),
                      line({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, true), {}, FillParameters());
}

// An imported block of `count` stitches 1 mm apart along y = row, after a jump.
inline DesignObject imported(std::uint64_t n, std::int64_t colorIndex = 0, int count = 12, int row = 0)
{
    std::vector<Stitch> stitches;
    stitches.push_back(Stitch::jumpTo(Point{0, row * 10}));
    for (int i = 1; i <= count; ++i)
        stitches.push_back(Stitch::stitchTo(Point{i * 10, row * 10}));
    ObjectBase b = base(n, "Block " + std::to_string(n), colorIndex);
    b.provenance = Provenance::imported;
    return ImportedStitchObject(b, StitchBlock(colorIndex, stitches));
}

// Satin-sans lettering 10 mm high on a straight baseline at (0, 30).
inline LetteringObject satinLettering(std::uint64_t n, const std::string& text = "ABC", std::int64_t colorIndex = 0)
{
    SatinParameters satinSettings(0.4, 0.2, Underlay({UnderlayKind::centerRun}, 2.0, 0.3), CornerStyle::miter, 10.0);
    LetteringObject value(base(n, "Lettering", colorIndex), text, BuiltInFonts::satinSans().id,
                          LetteringParameters(10, 0, Baseline::straight(), satinSettings));
    value.embeddedFont = BuiltInFonts::satinSans();
    value.parameters.origin = FPoint{0, 30};
    return value;
}

// A run that cannot be sewn (no passes).
inline DesignObject brokenRun(std::uint64_t n, double x = 0)
{
    return RunObject(base(n, "Run " + std::to_string(n)), line({{x, 0}, {x + 20, 0}}),
                     RunParameters(2.5, 0, false, false, 1.0));
}

inline Design design(std::vector<DesignObject> objects, std::size_t colorCount = 2)
{
    Design value;
    value.id = id(9000);
    value.name = "Test";
    const RGB palette[] = {RGB(30, 58, 138), RGB(200, 30, 30), RGB(20, 160, 60), RGB(240, 200, 20)};
    for (std::size_t i = 0; i < colorCount; ++i)
        value.colors.push_back(ColorStop{palette[i % 4], "Color " + std::to_string(i)});
    value.objects = std::move(objects);
    return value;
}

// Inline background work, an instant preview pace and a manual clock: every result has been
// delivered when the call that started it returns.
inline EditorEnvironment environment(std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>())
{
    EditorEnvironment env;
    env.executor = inlineExecutor();
    env.clock = std::move(clock);
    env.previewInterval = std::chrono::nanoseconds(0);
    return env;
}

inline std::unique_ptr<DesignEditorModel> editor(Design value, const std::string& name = "Untitled")
{
    registerLetteringGeneration();
    return std::make_unique<DesignEditorModel>(std::move(value), name, environment());
}

// An editor of a document marked read-only, as one written by a newer version opens.
inline std::unique_ptr<DesignEditorModel> readOnlyEditor(Design value)
{
    QMDesignDocument document(value);
    document.isReadOnly = true;
    return std::make_unique<DesignEditorModel>(std::move(document), "/tmp/readonly.qmdesign", std::nullopt,
                                               environment());
}

// A stored picture: the bytes of a PNG of one colour.
inline Bytes pngBytes(QColor colour, int width = 4, int height = 4)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.begin(), bytes.end());
}

// Counts the change notifications of one field of a model that notifies through
// changed(Field).
template <class Model, class Field>
class ChangeSpy {
public:
    explicit ChangeSpy(const Model& model)
    {
        QObject::connect(&model, &Model::changed, &context_, [this](Field field) { fields_.push_back(field); });
    }
    int count(Field field) const
    {
        int n = 0;
        for (auto f : fields_)
            n += f == field ? 1 : 0;
        return n;
    }
    const std::vector<Field>& fields() const { return fields_; }
    void clear() { fields_.clear(); }

private:
    QObject context_;
    std::vector<Field> fields_;
};

using FieldSpy = ChangeSpy<DesignEditorModel, EditorField>;

} // namespace test
} // namespace qm
