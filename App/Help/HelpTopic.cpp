/*
 * Holds the help texts in one static table and answers lookups and searches from it. A lookup
 * turns the topic into a table index, so the row order has to follow the enum. Summaries, bodies
 * and examples pass through linuxText() on the way out, while titles, raw values and keywords go
 * out as written. For a search, the query is folded and cut into terms, and a topic matches when
 * its joined text, folded by the same function, contains all of them. The tables are built on
 * first use and only read afterwards, so references into them stay valid.
 */
#include "App/Help/HelpTopic.h"

#include <array>
#include <mutex>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "App/Kit/LinuxWords.h"

namespace qm {
namespace {

// One row of the help table. The text members are views, so what they point to must outlive the
// table: string literals do, while a view of a temporary std::string would dangle.
struct TopicText {
    // Must agree with the row's position. textOf() finds a row by the enum value, while
    // allHelpTopics() and helpTopicFromRawValue() hand out this member; if the two differed, a
    // listed topic would open with another topic's texts.
    HelpTopic topic;
    // The key that helpTopicFromRawValue() looks for. It has to be unique, since that lookup stops
    // at the first row that has it. It need not equal the enumerator's spelling: export_ has
    // "export".
    std::string_view raw;
    // Goes out without linuxText(), unlike the next three members, so it has to be written in its
    // final wording.
    std::string_view title;
    std::string_view summary;
    // Long texts are written as adjacent literals, which the compiler joins with nothing between
    // them. Each piece but the last therefore needs its own trailing space, or the words at the
    // seam fuse, both on the page and in the search text.
    std::string_view body;
    std::string_view example;
    // Extra words for the search, separated by spaces. They let a topic be found by words its
    // other texts lack: "wifi" finds transfer, whose body says only "Wireless".
    std::string_view keywords;
    // Links to other topics, in the order given here. They run one way: library lists canvas, but
    // canvas lists only geometry and checks, so a link back has to be entered in the other row
    // too.
    std::vector<HelpTopic> related;
};

using T = HelpTopic;

// The texts as shown. Bodies and examples name this program's menus and its Linux keys
// (Ctrl, Alt, Shift); texts that name another desktop pass through linuxText().
const std::vector<TopicText>& topicTexts()
{
    // Built on the first call, exactly once even when threads race for it, and const from then on.
    // Being local to the function, it is also ready for code that runs during static
    // initialisation. Rows stand in the order of the enum's values, with library at 0, canvas at 1
    // and stitches at 2, so a row can be inserted or moved only together with its enumerator.
    static const std::vector<TopicText> texts = {
        {T::library, "library", "Library and original files",
         "The library indexes designs in folders you choose. It does not move your original files.",
         "Add Folder gives the library access to a folder and scans it for designs; the files stay where they are. "
         "Search by name, tags or notes in the search field, then narrow the results with the filters beside it. "
         "A design on a drive that is not mounted, or a file that was moved or deleted, shows as offline or "
         "missing: reconnect its volume (a USB drive or a network share) and the library finds it again. Removing a "
         "folder from the library forgets its entries and never deletes the original design files.",
         "When a search looks empty, clear the filters and reconnect the design’s external drive before assuming a "
         "design was deleted.",
         "",
         {T::export_, T::canvas, T::windows}},
        {T::canvas, "canvas", "Canvas, selection and navigation",
         "Click an object to select it and drag it to move it. Handles resize and rotate the selection; zoom changes "
         "only the view.",
         "With the Select tool a click selects an object and Shift-click adds another to the selection. Dragging an "
         "object moves the selection, holding Shift keeps the move to one axis, and dragging empty fabric pans the "
         "view. The square handles resize: a corner keeps the proportions unless Shift is held, Alt resizes from the "
         "centre, and the stitch spacing is held while the size changes. The round handle off the top-right corner "
         "rotates, and Shift snaps the angle to 15°. Each drag is one undo step (Ctrl+Z). Arrange ▸ Transform "
         "Objects and Resize take exact values, including mirror and skew. With the canvas focused the arrow keys "
         "move the selected objects 0.5 mm, with Alt 0.1 mm and with Shift 5 mm, each press undoable. A locked "
         "object has to be unlocked in the inspector before it can move. The tool strip below the canvas switches "
         "tools and, with the canvas focused, each tool has a letter: V Select, A Nodes, M Marquee, R Run, F Fill, "
         "C Curve, K Knife, T Text, L Measure. Nodes shows the source handles that can be edited; Measure reports "
         "distances without editing anything. The View menu offers Zoom to Fit (Ctrl+9) and Actual Size (Ctrl+0), "
         "and Help ▸ Shortcut Reference lists the keyboard alternatives.",
         "Zoom to Fit shows the whole design without changing its sewn size; Transform is for changing that size.",
         "",
         {T::geometry, T::checks}},
        {T::stitches, "stitches", "Run, satin and fill stitches",
         "Runs follow a line, satin crosses between two rails, and fills cover an area.",
         "A run is for linework, a satin for a column between two explicitly authored rails, and a fill for a closed "
         "shape, with holes where it has them. The selected object’s settings appear in the inspector beside the "
         "canvas; each change regenerates its stitches at once as one undo step, and dragging a slider previews the "
         "result before the change is recorded. Geometry & Advanced… holds the coordinate editor and the rarer "
         "settings, with Apply and Cancel. Stitches imported from a machine file have no editable source parameters "
         "until they are recovered.",
         "An outline drawn as a run stays linework; the inspector’s Convert Path… with its stroke-outline choice "
         "makes a band of a chosen width filled with stitches.",
         "",
         {T::spacing, T::underlay, T::compensation}},
        {T::spacing, "spacing", "Row spacing and stitch length",
         "Smaller row spacing adds more rows. Stitch length controls distances along the sewn path.",
         "Row spacing is measured in millimetres between neighbouring rows; reducing it generally raises the stitch "
         "count and the coverage. Stitch length is a separate control for the distance between needle penetrations "
         "along a row or path, and boundaries can produce shorter stitches than the setting. A density gradient "
         "changes the row spacing of a satin from its start to its end.",
         "Changing row spacing from 0.4 mm to 0.5 mm spreads the rows and usually lowers the row count; it does not "
         "mean a 0.5 mm stitch length.",
         "density dense sparse stitch distance",
         {T::underlay, T::checks}},
        {T::underlay, "underlay", "Underlay and inset",
         "Underlay is foundation stitching beneath the visible cover. Inset moves it away from the boundary.",
         "Choose foundation types for the object and the fabric: a centre run along a centre path, an edge run along "
         "an inset boundary, and zigzag or sparse fill for a broader foundation where the object supports it. The "
         "shared spacing and inset apply unless a type has its own override. Every additional layer adds sewing "
         "time and build-up under the cover.",
         "Foundation showing near the edge calls for reviewing the underlay inset separately from the cover "
         "compensation; more inset moves the foundation inward.",
         "",
         {T::spacing, T::compensation}},
        {T::compensation, "compensation", "Pull and endpoint compensation",
         "Compensation adjusts generated cover geometry to counter expected fabric pull. Source geometry stays "
         "editable.",
         "Absolute and percentage pull compensation add cover width where the object supports it. A positive satin "
         "start or end compensation extends the cover past the rails’ ends and a negative value trims it. Underlay "
         "settings are separate. Too much compensation can close gaps between objects or distort small details.",
         "0.2 mm of absolute compensation and a percentage adjustment both contribute; start small, compare the "
         "preview and test sew on the intended fabric.",
         "",
         {T::underlay, T::checks}},
        {T::geometry, "geometry", "Paths, outlines, corners and caps",
         "A path is source geometry. A stroke outline turns its width into an editable filled band.",
         "Stroke Outline builds a band of the chosen width around a path. Butt caps stop at the endpoints, round "
         "caps curve beyond them and square caps extend them by half the width. Round corners soften the joins, "
         "miter corners meet at a point up to their limit and square joins clip the corner. A closed path forms a "
         "band without ends, so end caps do not apply. Fill Geometry can offset, combine or cut existing fills. The "
         "Knife tool (K) cuts the selected fill along a straight line through the whole shape, or along a freehand "
         "stroke whose ends reach past the edges; a freehand cut removes a 0.1 mm sliver. For an open run, Parallel "
         "run in the inspector adds a run at the chosen distance to the left or right of its sewing direction, with "
         "the same settings.",
         "A straight 4 mm-wide stroke with square caps extends 2 mm beyond each endpoint; a butt-capped stroke stops "
         "at them.",
         "",
         {T::stitches, T::applique}},
        {T::lettering, "lettering", "Lettering, baselines and small text",
         "Lettering places supplied embroidery glyphs along a straight, arc or circle baseline.",
         "The Text tool (T) places text where you click, or Digitize ▸ Add Lettering… opens the lettering sheet; the "
         "library’s Asset Collection holds ready designs, templates and open-font specimens. The font (built in, or "
         "an imported .qmfont), the text, cap height, spacing and alignment are set in the inspector; on the canvas "
         "the handles change the cap height and curve the baseline, and a double-click types in place. The arc and "
         "circle radius shape the baseline and the origin places it. Arrange scaling can make text much smaller than "
         "its saved cap height. Browse Characters searches the active font by character, Unicode name or code. Add "
         "to End of Text applies at once from the inspector as one undo step, while in the Add Lettering sheet it "
         "changes the draft until Apply. Lettering Options… holds small-text alternatives and per-letter choices; "
         "they apply to one occurrence of a character and are cleared by text edits or font imports. Missing glyphs "
         "need another font or other text. Open runs can become satin of an explicit width, while filled glyphs need "
         "manually authored rails. Converting lettering to objects allows geometry edits but replaces the text "
         "object; Undo (Ctrl+Z) restores it.",
         "Text saved at 10 mm cap height becomes about 2 mm tall under a uniform 20% Arrange scale, which the "
         "transformed-size advisory reports.",
         "font text alphabet missing glyph cap height accent accented accents unicode name kerning pair spacing "
         "character browser palette symbols",
         {T::spacing, T::geometry, T::checks}},
        {T::artwork, "artwork", "Background artwork and tracing",
         "Background artwork is a visual guide. Placing an image does not generate stitches.",
         "Artwork imports a local image, sets its physical size and position, and can lower its opacity or lock it "
         "for tracing. Adjust on Canvas shows handles on the image: drag to move it (Shift keeps to one axis), a "
         "corner resizes in proportion (Shift resizes freely, Alt from the centre), an edge stretches along the "
         "image’s own side and the round handle rotates, Shift snapping to 15°. Each drag is one undo step; "
         "clicking empty fabric or selecting an object ends the adjustment. Size & Rotation keeps the proportions, "
         "rotates clockwise and keeps the image centre; its dimensions follow the image edges rather than the "
         "rotated bounds, Apply is one undo step and Cancel keeps the prior placement. Layer controls affect the "
         "display only, never the machine output, and tracing creates separate source geometry. GIF and animated "
         "WebP files import their first frame; unsupported or oversized images are refused.",
         "Lower the image opacity while drawing a run over an edge; hiding the image later leaves the run intact.",
         "rotate rotation size scale image aspect proportions backdrop background",
         {T::digitizing, T::geometry}},
        {T::digitizing, "digitizing", "Artwork conversion and mappings",
         "Digitizing maps source artwork into editable stitch objects. Review those choices before importing.",
         "Vector artwork (SVG, PDF, Illustrator files saved PDF-compatible, DXF) opens a review in which layers can "
         "be left out or gathered by colour; a DXF without stated units gets a drawing-units choice that shows the "
         "resulting size. The review offers a mapping for each shape, and width rules for open shapes choose run, "
         "satin or fill. Raster preparation samples colours and regions before creating fills at a chosen angle and "
         "physical width; removing small regions may erase detail. Photo mode sews each thread in layers whose row "
         "spacing lays just enough thread for each tone, the threads crossing at different angles with the fabric "
         "showing through light areas; continuous gradients keep their unrounded photo coverage in editable fills. "
         "Object Properties can turn a continuous layer into an ordinary uniform fill, and Undo takes that back. "
         "Changing the fabric preset leaves photo spacing alone, and dark blends can lay up to two layers of "
         "thread.",
         "Preview a raster cleanup before applying it, since removing small regions may remove a tiny dot as well "
         "as noise.",
         "photo photograph picture portrait shading shaded layers gradient raster image png jpeg",
         {T::stitches, T::spacing, T::checks}},
        {T::sequencing, "sequencing", "Sewing order and travel",
         "Sequence is the order sewn. Travel connects blocks without adding visible cover stitches.",
         "Review stitch direction and thread changes before rearranging. Sewing-order suggestions compare a "
         "constrained colour and travel order and keep overlap barriers; shorter travel is no proof of a better "
         "sew-out. Jumps, trims, ties and thread changes serve different purposes. In the Sequence panel, tie in "
         "and off automatically adds a short lock after every jump and before every jump, trim and the end, never "
         "tying twice where an object already ties itself. Hiding travel under same-colour stitching sews the "
         "straight path between two same-colour fills or satins as a run when the path stays inside them; a path "
         "that would cross open fabric keeps its jump. Trim before this object, in the inspector, cuts the thread "
         "before travelling there.",
         "Two blocks of the same colour can still need a set order when one sews over the other.",
         "",
         {T::checks, T::export_}},
        {T::checks, "checks", "Playback checks and density",
         "Checks flag possible problems for review. They do not certify a design as safe to sew.",
         "The Checks tab lists object-level warnings such as long jumps, short stitches, small text and close "
         "underlay; selecting one pauses playback on its object. The design checks of the export report go further, "
         "and some offer a one-click fix (a too-narrow satin sewn as a triple run, small text enlarged, a trim "
         "before a long travel), each fix one undo step. The density overlay is an analytic estimate, not a "
         "prediction of how the fabric behaves, and incomplete checks leave uncertainty.",
         "A long-jump warning is a cue to review travel and trimming, not an order to stitch across the gap.",
         "",
         {T::spacing, T::underlay, T::export_}},
        {T::export_, "export", "Saving, export and machine transfer",
         "Save .qmdesign for editable work and undo history. Export a compatible machine file for sewing.",
         "File ▸ Export Machine File… (Ctrl+Shift+E) asks for the machine format and hoop; inspect the "
         "compatibility report and resolve or explicitly review its warnings. Fitting the hoop alone does not prove "
         "compatibility, and machine formats can change colours or drop native editing information. Send to Machine "
         "writes to the chosen destination and reads the bytes back to verify them; the detected destinations "
         "include mounted network shares as well as removable drives. No machine’s own wireless transfer protocol "
         "is built in.",
         "Keep the .qmdesign file as the editable master (File ▸ Save, Ctrl+S) and export a separate machine file "
         "such as a .pes; reopening the machine file does not restore the master’s editing history.",
         "",
         {T::checks, T::threads, T::library}},
        {T::applique, "applique", "Appliqué and cutter eligibility",
         "Appliqué places fabric using placement, tackdown and cover stitches generated from a source shape.",
         "The placement stitches mark where the fabric goes, the tackdown secures it and the cover stitches finish "
         "the edge. A cutter SVG comes only from eligible authored source geometry: objects recovered from machine "
         "stitches, and anything derived from them, stay ineligible whatever their label or object type.",
         "Use an authored fabric shape for a cutter file; an imported placement block alone does not qualify.",
         "",
         {T::geometry, T::footprint}},
        {T::footprint, "footprint", "Knockdown and borders",
         "A knockdown holds pile beneath a design; a border follows a derived vector footprint.",
         "The footprint is computed from the design’s stitch segments as vectors and offset to the requested "
         "coverage: a larger offset gives a wider margin, a smaller one a tighter outline. Derived footprints stay "
         "marked as recovered geometry and cannot feed cutter exports. Complex designs may reach processing limits.",
         "A small margin suits a border, a larger one coverage beneath pile; inspect and test the result.",
         "",
         {T::applique, T::checks}},
        {T::threads, "threads", "Thread colors and palettes",
         "Palette colors identify thread choices. A screen color is only an approximation of physical thread.",
         "Brand and code are kept when they are known, and substitutions are reviewed in the export. Reordering "
         "palette entries is not the same as changing the sewing order. The shopping list sets the copies, a thread "
         "multiplier and a tail allowance, marks colours already in stock for the whole run and copies what is "
         "needed; its marks are temporary and reset when the requirements change. An imported chart’s names and "
         "codes need the appropriate rights, and the illustrative colours supplied with the application are not a "
         "complete commercial chart.",
         "A format may map two nearby colours to one built-in palette entry, and the export report shows that "
         "rounding.",
         "",
         {T::sequencing, T::export_}},
        {T::privacy, "privacy", "Privacy, usage statistics and update checks",
         "Design processing runs on this Mac. Anonymous usage statistics are on unless you turn them off; update "
         "checks are optional.",
         "Edit ▸ Settings… explains what is stored locally and offers automatic update checks, which new "
         "installations leave off while existing choices persist; automatic installation and profiling by the "
         "update checker are off. Anonymous usage statistics are on by default and can be turned off in Settings; "
         "they carry versions, install age and feature counts, never files, designs or an identifier. Diagnostic "
         "reporting is optional: Help ▸ Review a Diagnostic Report… imports one of the program’s own crash files, "
         "shows a minimal summary and exports it locally; online sending appears only when this build enables it "
         "and needs your consent for each report, an edit clears that consent, and nothing is uploaded "
         "automatically.",
         "The privacy policy can be read locally without checking for updates, which is a separate network action.",
         "",
         {T::library, T::export_}},
        {T::resize, "resize", "Resizing and stitch density",
         "Resizing changes sewn dimensions. Authored objects regenerate; imported stitch blocks need an explicit "
         "density choice.",
         "Resize (Arrange ▸ Resize…, Ctrl+Alt+R) scales a selection about its own centre. An authored run, satin or "
         "fill regenerates from its source, keeping row spacing and stitch length while the stitch count follows "
         "the size. An imported stitch block has no generating parameters, so you choose Keep stitch count (the "
         "recorded penetrations are scaled, stretching the stitch lengths with the size) or Keep stitch spacing "
         "(each sewn run is resampled along the scaled path so stitch lengths stay close to the original, changing "
         "the record count). Resampling keeps direction changes and every jump, trim and stop, and does not "
         "recalculate underlay, pull compensation or ties. A satin column that moves into another width band gets "
         "an underlay suggestion for the new width, with a toggle that applies it in the same step. A new cover row "
         "spacing can be chosen for satin, ordinary fills and lettering, and lettering underlay can adapt to each "
         "glyph’s width. Photo tones and cross-stitch cells keep their settings.",
         "A 3,410-record imported design enlarged to 150% keeps 3,410 records with every stitch about 1.5 times "
         "longer, or is resampled to about 5,300 records at close to the original stitch length; neither replaces a "
         "test sew-out.",
         "redensity re-density resample scaling enlargement shrink",
         {T::spacing, T::stitches, T::checks}},
        {T::batch, "batch", "Batch conversion and paused exports",
         "Convert selected library files together while keeping originals unchanged. Review warnings and the "
         "destination before writing.",
         "Batch conversion turns the selected library files into machine files. It uses the files as the library "
         "holds them, not unsaved edits in an open design. A successful review freezes the output bytes; existing "
         "files at the destination are never overwritten, rows with errors are not written, and changing the output "
         "settings starts a new review.",
         "Reconnect the volume of a missing source and prepare again; when an output name already exists, choose "
         "another destination rather than delete a file that may be needed.",
         "batch convert conversion paused resume stopped failed duplicate overwrite collision",
         {T::export_, T::library}},
        {T::recovery, "recovery", "Recovering editable stitch objects",
         "Recovery proposes editable geometry from some imported stitch patterns. It cannot recover the original "
         "artist’s intent.",
         "The review shows an imported block beside its recovered form at the same scale. Recovery cuts the block "
         "where the stitching changes pattern, at jumps and at trims, and proposes each piece as a run, a satin "
         "column (straight, curved or tapering, with a centre-run underlay when one is sewn inside it) or a fill "
         "sewn in parallel rows. A piece is proposed only when regenerating it lands within 0.4 mm of the original "
         "needle penetrations; pieces nothing recognises stay as they were. Tie stitches at a run’s ends become its "
         "tie-in and tie-off. Accept replaces the block by its pieces as one step, and Undo or Restore Original "
         "brings the block back while no piece has been edited. The fit score measures how consistent the pattern "
         "is, not the sew-out quality, and recovered objects can never become cutter paths.",
         "A curved logo without a supported pattern keeps its stitches or is traced anew.",
         "recover recovery reconstructed imported pes dst original undo restore editable recognition",
         {T::geometry, T::resize, T::checks}},
        {T::monograms, "monograms", "Monograms, initials and font choices",
         "Preview the requested initials, layout and frame before adding a monogram as one undoable change.",
         "The traditional layout reads first, last and middle initial from left to right, with the surname initial "
         "larger. Other arrangements ask for different initials and only the visible fields are filled. Letters the "
         "font lacks need another font or an imported .qmfont, and changing the font updates the whole preview. "
         "Invalid initials are kept so that you can correct them. A source design that changed needs a fresh review "
         "before Add, and the inserted letters stay editable.",
         "For Ada Lind Byron, type A, B and L into the first, surname and middle fields: the traditional layout "
         "reads A B L, with the surname initial B in the middle and larger.",
         "monogram initials surname last middle wedding couple frame border name",
         {T::lettering, T::footprint, T::checks}},
        {T::hooping, "hooping", "Multi-hoop sections and registration",
         "Multi-hoop splitting creates editable section documents. Optional sewing boundaries cut every object type "
         "while retaining the original source.",
         "The split modes are Auto, Line and Shape. Auto and Line either move whole objects or cut all object "
         "types; Shape uses the selected closed run or fill outline. Cut sections keep editable source geometry "
         "under a persistent sewing boundary, imported stitches included. The preview and the preparation run in "
         "the background, and every section, its registration marks included, must fit the selected hoop. "
         "Registration still needs stabilisation and a test sew. Open Sections creates unsaved tabs and leaves the "
         "original design unchanged; save and export each section on its own. Appliqué fabric cuts are exported "
         "from the original design.",
         "Whole-object mode cannot divide an oversized block: cut all object types, use a larger hoop or move the "
         "boundary.",
         "hoop multi hoop multi-hoop rehoop registration overlap alignment oversized large split",
         {T::resize, T::export_, T::checks}},
        {T::transfer, "transfer", "USB, SD and network transfer",
         "Send to Machine writes reviewed bytes to your chosen folder and reads them back to verify the copy.",
         "Plug in a writable USB stick or SD card, or mount a network share in the file manager, then choose the "
         "destination. Destinations and folder paths are remembered for each machine profile, and Forget clears "
         "only that profile’s. The export starts from the profile’s recommended writable format and hoop but keeps a "
         "hoop set explicitly in the document. The machine’s own folder and file-name rules apply, and replacing a "
         "file needs your confirmation. After a drive vanished or a verification failed, reconnect and review "
         "before retrying. A verified copy proves that the bytes reached the storage, not that the machine supports "
         "the format. Wireless pairing with machines is not provided. Eject removable media in the file manager "
         "before unplugging them.",
         "When a machine cannot see a verified file, check its supported format and version, the folder, the file "
         "name and the media; renaming an extension does not convert a file.",
         "usb sd stick memory card drive network smb wifi wireless not working machine cannot see missing file",
         {T::export_, T::batch, T::checks}},
        {T::windows, "windows", "Tabs, windows and keyboard",
         "Open designs are tabs beside the library. Any design can move to a window of its own and back, and a file "
         "is only ever open once.",
         "The workspace window holds the library and one tab per open design. A tab’s context menu or Window ▸ Move "
         "Design to New Window gives a design its own window, for example to compare two designs side by side, and "
         "Window ▸ Move Design to Workspace puts it back as a tab. Ctrl+W closes the design in front and asks about "
         "unsaved changes, Ctrl+Shift+W closes the whole window, Ctrl+PgUp and Ctrl+PgDown step through the tabs "
         "and Ctrl+Alt+Shift+L shows the library. Help ▸ Shortcut Reference… lists every shortcut.",
         "Opening from the file manager a file that is already open in its own window brings that window forward "
         "instead of opening a second copy.",
         "tab tabs window windows side by side compare close shortcut shortcuts keyboard navigation workspace",
         {T::library, T::canvas, T::export_}},
    };
    return texts;
}

// Indexes straight into the table with no bounds check, so the topic must be a real enumerator
// whose value equals its row's position. The last row, windows, has index 23; a larger value would
// read past the end. Text that names a topic goes through helpTopicFromRawValue() instead, which
// can answer that there is none.
const TopicText& textOf(HelpTopic topic)
{
    return topicTexts()[static_cast<std::size_t>(topic)];
}

// Leads back from ICU's UTF-16 strings to UTF-8. Folded texts and search terms both leave through
// here, so helpTopicMatches() can compare their bytes directly. An unpaired surrogate comes out as
// the replacement character U+FFFD.
std::string toUtf8(const icu::UnicodeString& text)
{
    std::string out;
    // Appends rather than assigns, so out has to start empty.
    text.toUTF8String(out);
    return out;
}

} // namespace

// The table's order becomes the order of search results, since helpTopicsMatching() walks this
// vector. It is also the order in which foldedSearchText() fills its index, which relies on
// position n here holding the topic with enum value n.
const std::vector<HelpTopic>& allHelpTopics()
{
    // Derived from the table, so a new row appears here without a second edit. The lambda runs
    // once, on the first call, and later callers share the same vector.
    static const std::vector<HelpTopic> topics = [] {
        std::vector<HelpTopic> all;
        for (const auto& text : topicTexts())
            all.push_back(text.topic);
        return all;
    }();
    return topics;
}

// The view points at a string literal in the table, so a caller may keep it for as long as the
// program runs. helpTopicFromRawValue() leads back to the same topic while raw values are unique.
std::string_view helpTopicRawValue(HelpTopic topic)
{
    return textOf(topic).raw;
}

// Compares whole strings byte for byte, with no folding: "export" gives export_, while "Export"
// and "export_" give nullopt. Text that no row carries is an ordinary outcome here, so the caller
// has to deal with the empty result.
std::optional<HelpTopic> helpTopicFromRawValue(std::string_view raw)
{
    for (const auto& text : topicTexts())
        if (text.raw == raw)
            return text.topic;
    return std::nullopt;
}

// Copies the view into a string of its own and skips linuxText(), so the page and the search index
// both get the title in the table's wording.
std::string helpTopicTitle(HelpTopic topic)
{
    return std::string(textOf(topic).title);
}

// linuxText() runs again on each call, as nothing is cached here. Searching does not pay for that
// repeatedly, because foldedSearchText() keeps its own finished copy.
std::string helpTopicSummary(HelpTopic topic)
{
    return linuxText(textOf(topic).summary);
}

// Hands linuxText() the whole body at once, so wording that is split over two adjacent literals in
// the table still reaches it in one piece.
std::string helpTopicBody(HelpTopic topic)
{
    return linuxText(textOf(topic).body);
}

// The search index reads the example through this function too, so a query is compared with the
// converted wording and not with the table's.
std::string helpTopicExample(HelpTopic topic)
{
    return linuxText(textOf(topic).example);
}

// Skips linuxText(), so the words are used as typed. They meet a query only after
// foldedSearchText() has folded them, so their case and accents in the table make no difference to
// a search.
std::string helpTopicKeywords(HelpTopic topic)
{
    return std::string(textOf(topic).keywords);
}

// Refers into the static table instead of copying, so the result stays valid after the call. The
// order is the row's own: stitches gives spacing, underlay, compensation.
const std::vector<HelpTopic>& helpTopicRelated(HelpTopic topic)
{
    return textOf(topic).related;
}

// Brings text into the one form in which queries and help texts are compared: decomposed, stripped
// of non-spacing marks, case-folded and composed again. "Appliqué" and "APPLIQUE" both become
// "applique". Both sides of a search have to go through this function; if only one side changed,
// terms would stop matching without any error. White space and punctuation stay, so cutting the
// text into words is left to helpSearchTerms().
std::string foldedForHelpSearch(std::string_view text)
{
    // ICU functions take this code in and pass it on: a call handed a failing code does nothing.
    // It therefore has to start at U_ZERO_ERROR and be tested before a result is used.
    UErrorCode status = U_ZERO_ERROR;
    // A shared instance that belongs to ICU, so it must not be deleted. Canonical decomposition
    // splits é (U+00E9) into e and U+0301, which lets the loop below drop the accent and keep the
    // letter.
    const auto* decompose = icu::Normalizer2::getNFDInstance(status);
    // The length is passed along because a string_view need not end in a zero byte. ICU counts in
    // 32-bit integers, so the cast presumes a text below 2 GiB. Malformed UTF-8 does not stop the
    // conversion; U+FFFD takes its place.
    auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The pointer is used only when the instance was obtained. Without it, folding goes on with
    // the source as it came: case still folds, but a precomposed é keeps its accent.
    icu::UnicodeString decomposed = U_SUCCESS(status) ? decompose->normalize(source, status) : source;
    // normalize() can itself fail after the test above, and its output is then not to be relied
    // on, so the source takes its place here as well.
    if (U_FAILURE(status))
        decomposed = source;
    // Accents are the combining marks left after decomposition; dropping them makes "é" an "e".
    icu::UnicodeString bare;
    // The position counts UTF-16 units and not characters, so the loop header has no step; the
    // body advances by the width of the character it has read.
    for (std::int32_t at = 0; at < decomposed.length();) {
        // Reads a whole code point even when it takes two units. Taken one by one, the halves
        // would be classified as surrogates and not as the character they form.
        const UChar32 c = decomposed.char32At(at);
        // Only the non-spacing category is dropped. Spacing marks stay, and so do letters that
        // have no canonical decomposition: ø remains ø and does not become o.
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.append(c);
        // One unit up to U+FFFF, two above. This has to run for dropped marks too, or the loop
        // would stand still at the first accent.
        at += U16_LENGTH(c);
    }
    // Full case folding may lengthen the text: ß becomes ss, so "Maß" and "MASS" fold alike. It
    // comes after the marks are gone because a composed İ would fold to i plus a combining dot,
    // and that dot would then stay in the result.
    bare.foldCase(U_FOLD_CASE_DEFAULT);
    // Starts afresh, since a failure left over from decomposing would make the next ICU calls give
    // up at once, although composing may still work.
    status = U_ZERO_ERROR;
    // Puts back together what decomposition split but the loop did not drop, such as Hangul
    // syllables taken apart into their letters.
    const auto* compose = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        auto composed = compose->normalize(bare, status);
        if (U_SUCCESS(status))
            return toUtf8(composed);
    }
    // Reached only when composing failed. The text is already bare and case-folded, so a plain
    // word such as "satin" comes out the same as on the composed path.
    return toUtf8(bare);
}

// Folds the query as a whole and then cuts it at white space, so no term is empty or contains a
// space: "  Satin   Édge " gives "satin" and "edge". A blank query gives no terms, which
// helpTopicMatches() accepts for any topic. A repeated word is kept twice, which costs another
// scan but does not change the result. Quotation marks have no special meaning and stay attached
// to their words.
std::vector<std::string> helpSearchTerms(std::string_view query)
{
    // Back to UTF-16, so that white space is tested by character and not by byte. fromUTF8()
    // copies the text, so the temporary string may end with this statement.
    const auto folded = icu::UnicodeString::fromUTF8(foldedForHelpSearch(query));
    std::vector<std::string> terms;
    icu::UnicodeString term;
    for (std::int32_t at = 0; at < folded.length();) {
        const UChar32 c = folded.char32At(at);
        // Advances before the test, so both branches below move on.
        at += U16_LENGTH(c);
        // Tests the Unicode White_Space property, which covers the no-break space U+00A0 as well
        // as tabs and line breaks, so pasted text splits where it shows a gap.
        if (u_isUWhiteSpace(c)) {
            // Leading spaces, and the second of two spaces in a row, arrive here with an empty
            // term. The test keeps such terms out of the result.
            if (!term.isEmpty())
                terms.push_back(toUtf8(term));
            // Makes room for the next word. Without it, "run fill" would give "run" and "runfill".
            term.remove();
        } else {
            term.append(c);
        }
    }
    // The last word has no space after it to trigger the push in the loop, so it is added here.
    // For the query "satin" this is the only push.
    if (!term.isEmpty())
        terms.push_back(toUtf8(term));
    return terms;
}

namespace {

// The search index: one folded string per topic, joined from title, summary, body, example and
// keywords. The parts come from the functions above, so text that linuxText() changes is searched
// in its changed wording. Raw values and related links are left out, so a topic is not found
// merely because another one points to it.
const std::string& foldedSearchText(HelpTopic topic)
{
    // Converts and folds the texts of all topics at the first search; later searches only scan the
    // result. The index keeps the wording of that moment, so texts that came to vary while the
    // program runs would need it rebuilt.
    static const std::vector<std::string> texts = [] {
        // The loop has a topic of its own and takes nothing from the parameter, so the index does
        // not depend on which topic was asked for first. The spaces between the parts keep the
        // last word of one from fusing with the first word of the next, and since terms from
        // helpSearchTerms() hold no white space, none of them can match across a seam.
        std::vector<std::string> all;
        for (auto topic : allHelpTopics())
            all.push_back(foldedForHelpSearch(helpTopicTitle(topic) + " " + helpTopicSummary(topic) + " " +
                                              helpTopicBody(topic) + " " + helpTopicExample(topic) + " " +
                                              helpTopicKeywords(topic)));
        return all;
    }();
    // The vector was filled by walking allHelpTopics(), so this lookup holds only while that order
    // follows the enum values, the same rule as in textOf().
    return texts[static_cast<std::size_t>(topic)];
}

} // namespace

// Looks for each term anywhere in the topic's joined text, in any order. Terms are substrings, not
// whole words: "satin rail" finds stitches, whose summary has "satin" and "rails", and "tie" is
// also found inside "properties". The terms must already be folded, as helpSearchTerms() returns
// them; "Satin" with its capital would match nothing, because the index is case-folded.
bool helpTopicMatches(HelpTopic topic, const std::vector<std::string>& foldedTerms)
{
    const auto& text = foldedSearchText(topic);
    // One missing term settles the answer, so another word in the query can only narrow the result
    // and never widen it.
    for (const auto& term : foldedTerms)
        if (text.find(term) == std::string::npos)
            return false;
    // Also reached when there are no terms at all, which is how an empty search comes to list all
    // topics.
    return true;
}

// Filters the full list, so hits keep the table's order and are not ranked. When
// HelpReferenceModel moves its selection to the first match, that is the earliest row and not the
// closest hit. An empty query returns the same list as allHelpTopics(), with which the model
// starts. "redensity", found only among the keywords of resize, returns just that topic.
std::vector<HelpTopic> helpTopicsMatching(std::string_view query)
{
    // Folded and split once before the loop, as the terms are the same for each topic.
    const auto terms = helpSearchTerms(query);
    std::vector<HelpTopic> result;
    for (auto topic : allHelpTopics())
        if (helpTopicMatches(topic, terms))
            result.push_back(topic);
    // Empty when no topic contains all the terms, so a caller has to check before taking the first
    // element.
    return result;
}

} // namespace qm
