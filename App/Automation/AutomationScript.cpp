/*
 * Turns the bytes of a JSON script into typed steps, checks them against the rules of their verbs,
 * and words any failure for the log. Decoding looks at presence and type only, carrying a path
 * down through the document so that an error can say where it happened. Validation is a second
 * pass over the decoded steps and stops at the first broken rule. The two passes throw different
 * error types, which the last function turns into one sentence. The table of verb names is shared
 * by decoding and by the messages.
 */
#include "App/Automation/AutomationScript.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "App/Automation/AutomationKey.h"
#include "App/Automation/AutomationSandbox.h"
#include "Engine/Foundation/Error.h"

namespace qm {

namespace {

using Json = nlohmann::json;
using Path = std::vector<AutomationDecodeError::PathElement>;
using Kind = AutomationDecodeError::Kind;

// The position in this table is the numeric value of the verb, so the order must match the Verb
// enumeration exactly. A name too many does not compile, but a missing one leaves an empty entry
// at the end without any error, so add a verb in both places at the same position.
constexpr std::array<std::string_view, AutomationScript::verbCount> verbTexts = {
    "wait", "mark", "activate", "setWindowFrame", "quit", "waitForLibrary", "showLibrary", "rescanLibrary", "search",
    "sortLibrary", "selectDesign", "openDesign", "openOutput", "newDesign", "closeDesign", "setBackground",
    "setOverlay", "setTilt", "zoomToFit", "setZoom", "seek", "scrub", "play", "pause", "setSpeed", "showSheet",
    "dismissSheets", "showAbout", "showSettings", "startGuidedProject", "guidedImportSample", "guidedApplyImport",
    "guidedConfirm", "guidedAdvance", "save", "showExport", "export", "placeText", "editText", "digitizeRaster",
    "createRasterFills", "openShowcase", "importVectors", "moveDesignToWindow", "moveDesignToWorkspace", "pressKey",
    "createPhotoStitch", "importArtwork", "adjustArtwork", "selectObject", "animateSelection", "animateArtwork",
    "applyFix", "setSequenceOption", "useRunAsSatinSplit", "pressInspectorButton",
};

// Words the JSON type for the “but found …” part of a type error. Signed, unsigned and
// floating-point numbers are separate types in the JSON library and share the default case.
std::string kindOf(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a Boolean";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    default:
        return "a number";
    }
}

// Takes the path by value and returns the extended copy, so the caller's path stays as it was and
// can be extended again for the next key.
Path with(Path path, std::string key)
{
    path.push_back({std::move(key), std::nullopt});
    return path;
}

// An index element has an empty key; describeAutomationError tells the two kinds apart by whether
// the index is set. The index counts from zero here and is raised by one only when shown.
Path withIndex(Path path, std::size_t index)
{
    path.push_back({{}, index});
    return path;
}

[[noreturn]] void wrongType(const Path& path, const char* expected, const Json& found)
{
    throw AutomationDecodeError(Kind::typeMismatch, path,
                                std::string("Expected to decode ") + expected + " but found " + kindOf(found) +
                                    " instead.");
}

// A present, non-null member of an object, or nothing.
const Json* member(const Json& object, const char* key)
{
    // Treating null like a missing key lets a script write "name": null for an optional member.
    // The pointer refers into the document, so it is valid only while the document lives.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

std::optional<std::string> text(const Json& object, const char* key, const Path& path)
{
    // Absent gives nothing, whereas a value of the wrong type throws. The key is added to the path
    // only on that failure, so the normal case copies no path.
    const auto* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(with(path, key), "String", *value);
    return value->get<std::string>();
}

double number(const Json& value, const Path& path)
{
    // Accepts integers as well as fractions, so 2 and 2.0 both decode to the same double. Unlike
    // the overload that takes a key, this one does not treat null as absent: a null inside “frame”
    // is a type error.
    if (!value.is_number())
        wrongType(path, "Double", value);
    return value.get<double>();
}

std::optional<double> number(const Json& object, const char* key, const Path& path)
{
    const auto* value = member(object, key);
    if (!value)
        return std::nullopt;
    return number(*value, with(path, key));
}

std::optional<bool> boolean(const Json& object, const char* key, const Path& path)
{
    const auto* value = member(object, key);
    if (!value)
        return std::nullopt;
    // Only true and false are accepted; 0, 1 or "true" are type errors.
    if (!value->is_boolean())
        wrongType(with(path, key), "Bool", *value);
    return value->get<bool>();
}

AutomationScript::Step decodeStep(const Json& object, const Path& path)
{
    // Checked before any lookup, because the member lookups below expect an object.
    if (!object.is_object())
        wrongType(path, "Step", object);
    AutomationScript::Step step;
    // The verb is looked up without the member helper because it is required: a missing key, a
    // null and a value of another type each get their own error. The missing key is reported at
    // the step itself, the others at its “do”.
    const auto found = object.find("do");
    if (found == object.end())
        throw AutomationDecodeError(Kind::keyNotFound, path, "No value associated with key “do”.");
    if (found->is_null())
        throw AutomationDecodeError(Kind::valueNotFound, with(path, "do"), "Expected Verb value but found null instead.");
    if (!found->is_string())
        wrongType(with(path, "do"), "String", *found);
    const auto verbName = found->get<std::string>();
    const auto verb = AutomationScript::verb(verbName);
    if (!verb)
        throw AutomationDecodeError(Kind::dataCorrupted, with(path, "do"),
                                    "Cannot initialize Verb from invalid String value " + verbName);
    step.verb = *verb;
    // The optional members are read whatever the verb is, so a wrongly typed one fails decoding
    // even when the verb has no use for it. Whether the verb has what it needs is left to
    // brokenRule. Keys not read here are ignored.
    step.name = text(object, "name", path);
    step.label = text(object, "label", path);
    step.seconds = number(object, "seconds", path);
    step.value = number(object, "value", path);
    step.from = number(object, "from", path);
    step.to = number(object, "to", path);
    step.on = boolean(object, "on", path);
    step.format = text(object, "format", path);
    step.hoop = text(object, "hoop", path);
    step.acknowledgeWarnings = boolean(object, "acknowledgeWarnings", path);
    if (const auto* frame = member(object, "frame")) {
        const auto framePath = with(path, "frame");
        if (!frame->is_array())
            wrongType(framePath, "Array<Double>", *frame);
        // The numbers are collected first and stored only when all have decoded. An empty array
        // gives a frame that is present with no elements; its required length depends on the verb
        // and is tested in brokenRule.
        std::vector<double> numbers;
        for (std::size_t k = 0; k < frame->size(); ++k)
            numbers.push_back(number((*frame)[k], withIndex(framePath, k)));
        step.frame = std::move(numbers);
    }
    return step;
}

std::string needs(AutomationScript::Verb verb, std::string_view key)
{
    // For the verb wait and the key seconds this gives “wait” needs “seconds”.
    return "“" + std::string(AutomationScript::verbText(verb)) + "” needs “" + std::string(key) + "”.";
}

std::string joined(const std::vector<std::string_view>& names, std::string_view separator)
{
    std::string out;
    for (const auto& name : names) {
        // The separator goes before each name but the first, so “move” and “scale” joined with “,
        // ” give “move, scale”.
        if (!out.empty())
            out += separator;
        out += name;
    }
    return out;
}

bool among(const std::optional<std::string>& name, const std::vector<std::string_view>& names)
{
    // A missing name counts as not among them, so callers need no separate presence test. The
    // comparison is exact, including case.
    return name && std::find(names.begin(), names.end(), *name) != names.end();
}

bool fraction(std::optional<double> value)
{
    // Both ends are allowed, so 0 and 1 pass. A missing value fails, which lets one message cover
    // both absent and out of range.
    return value && *value >= 0 && *value <= 1;
}

std::string lowercaseExtension(const std::string& name)
{
    // Takes what follows the last dot: “rose.v2.QMDESIGN” gives “qmdesign”, and a name without a
    // dot gives an empty string.
    const auto dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // The characters are taken as unsigned because tolower is undefined for negative values, which
    // the bytes of UTF-8 text can be where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The rule a step breaks, or nothing.
std::optional<std::string> brokenRule(const AutomationScript::Step& step, bool hasOutputFolder)
{
    using Verb = AutomationScript::Verb;
    const auto verb = step.verb;
    switch (verb) {
    case Verb::wait:
        if (!step.seconds)
            return needs(verb, "seconds");
        break;
    case Verb::mark:
        if (!step.label)
            return needs(verb, "label");
        break;
    case Verb::setWindowFrame:
        // The length is tested first, so the elements at 2 and 3 exist when they are read. The
        // comparisons are negated rather than written as “below 800”, so that a value that is not
        // a number would fail as well. A width of exactly 800 passes.
        if (!step.frame || step.frame->size() != 4 || !((*step.frame)[2] >= 800) || !((*step.frame)[3] >= 520))
            return std::string("“frame” must be [x, y, width ≥ 800, height ≥ 520].");
        break;
    case Verb::search:
    case Verb::selectDesign:
    case Verb::openDesign:
    case Verb::setBackground:
    case Verb::setSpeed:
    case Verb::showSheet:
    case Verb::digitizeRaster:
    case Verb::importVectors:
    case Verb::importArtwork:
    case Verb::selectObject:
    case Verb::pressInspectorButton:
        if (!step.name)
            return needs(verb, "name");
        break;
    case Verb::sortLibrary: {
        // The list serves both the test and the message, so the names offered to the reader cannot
        // differ from those accepted.
        const std::vector<std::string_view> names{"name", "dateAdded", "dateModified", "rating", "stitchCount"};
        if (!among(step.name, names))
            return "“name” must be one of " + joined(names, ", ") + ".";
        break;
    }
    case Verb::setOverlay: {
        const std::vector<std::string_view> names{"density", "jumps", "nodes", "rulers", "sequence", "checks"};
        if (!among(step.name, names))
            return "“name” must be one of " + joined(names, ", ") + ".";
        // “on” has no default: a step that leaves it out is refused, not read as on or off.
        if (!step.on)
            return needs(verb, "on");
        break;
    }
    case Verb::setTilt:
    case Verb::setZoom:
        if (!step.value)
            return needs(verb, "value");
        break;
    case Verb::seek:
        if (!fraction(step.value))
            return std::string("“value” is a fraction of the design from 0 to 1.");
        break;
    case Verb::scrub:
        // “from” may be larger than “to”, so a scrub can run backwards. Zero seconds is refused.
        if (!fraction(step.from) || !fraction(step.to) || !step.seconds || !(*step.seconds > 0))
            return std::string("“scrub” needs “from” and “to” (0 to 1) and “seconds” above zero.");
        break;
    case Verb::showSettings: {
        const std::vector<std::string_view> panes{"appearance", "privacy"};
        if (!among(step.name, panes))
            return "“showSettings” needs “name”: " + joined(panes, ", ") + ".";
        break;
    }
    case Verb::showExport:
        if (!step.format)
            return needs(verb, "format");
        break;
    case Verb::openOutput:
    case Verb::save:
    case Verb::exportFile:
        // The folder is asked for before the name, so a run without one gets that message whatever
        // the step's other members are.
        if (!hasOutputFolder)
            return "“" + std::string(AutomationScript::verbText(verb)) +
                   "” needs QUILLMARSH_AUTOMATION_OUTPUT to name the folder it may use.";
        if (!step.name)
            return needs(verb, "name");
        // The check reports by throwing; turning that into a returned sentence lets validate put
        // the step number in front of it, as for the other rules.
        try {
            AutomationSandbox::checkPlainFileName(*step.name);
        } catch (const AutomationInvalid& invalid) {
            return invalid.description();
        }
        // Export is exempt from the extension rule; for the other two verbs the test ignores case,
        // so “Rose.QMDesign” passes.
        if (verb != Verb::exportFile && lowercaseExtension(*step.name) != "qmdesign")
            return std::string("“name” must end in .qmdesign.");
        break;
    case Verb::placeText:
        if (!step.name)
            return needs(verb, "name");
        // The same member that holds four numbers for setWindowFrame holds a position of two here,
        // so its length is tested per verb.
        if (!step.frame || step.frame->size() != 2)
            return std::string("“placeText” needs “frame” as [x, y] in millimetres.");
        break;
    case Verb::pressKey:
        if (!step.name)
            return needs(verb, "name");
        // The key is parsed here only to see whether it can be, so an unknown key stops the script
        // before its first step runs instead of halfway through.
        if (!AutomationKey::parse(*step.name))
            return "“pressKey” does not know the key “" + *step.name + "”.";
        break;
    case Verb::animateSelection:
    case Verb::animateArtwork:
        if (!step.value)
            return needs(verb, "value");
        // The value is tested before the name, so a step lacking both is told about “value” first.
        if (!among(step.name, {"move", "scale", "rotate"}))
            return "“" + std::string(AutomationScript::verbText(verb)) + "” needs “name”: move, scale or rotate.";
        break;
    // The remaining verbs have no required members, so any decoded step passes. A new verb that
    // needs one must get its own case, or it is accepted without a check.
    default:
        break;
    }
    return std::nullopt;
}

} // namespace

const std::array<AutomationScript::Verb, AutomationScript::verbCount>& AutomationScript::allVerbs()
{
    // Filled once, on the first call, by casting each position to a verb. This relies on the verbs
    // being numbered from 0 without gaps.
    static const auto verbs = [] {
        std::array<Verb, verbCount> out{};
        for (std::size_t k = 0; k < verbCount; ++k)
            out[k] = static_cast<Verb>(k);
        return out;
    }();
    return verbs;
}

std::string_view AutomationScript::verbText(Verb verb)
{
    // The index is not checked, so the verb must be one of the enumerated values, such as those
    // from verb() or allVerbs().
    return verbTexts[static_cast<std::size_t>(verb)];
}

std::optional<AutomationScript::Verb> AutomationScript::verb(std::string_view text)
{
    // The inverse of verbText by linear search, exact in case: “Wait” finds nothing. The position
    // found becomes the verb, which is why the table order matters.
    for (std::size_t k = 0; k < verbCount; ++k)
        if (verbTexts[k] == text)
            return static_cast<Verb>(k);
    return std::nullopt;
}

AutomationScript AutomationScript::decode(ByteView bytes)
{
    Json document;
    try {
        document = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::parse_error& error) {
        // The reader's own sentence without its "[json.exception…] " prefix.
        std::string description = error.what();
        if (const auto end = description.find("] "); description.rfind("[json.exception", 0) == 0 && end != std::string::npos)
            description = description.substr(end + 2);
        throw AutomationDecodeError(Kind::dataCorrupted, {}, description);
    }
    if (!document.is_object())
        wrongType({}, "AutomationScript", document);
    AutomationScript script;
    // “steps” is required, though it may be an empty array, which decodes to a script with nothing
    // to do. As with “do”, missing, null and wrongly typed are told apart.
    const auto steps = document.find("steps");
    if (steps == document.end())
        throw AutomationDecodeError(Kind::keyNotFound, {}, "No value associated with key “steps”.");
    if (steps->is_null())
        throw AutomationDecodeError(Kind::valueNotFound, {{"steps", std::nullopt}},
                                    "Expected Array<Step> value but found null instead.");
    if (!steps->is_array())
        wrongType({{"steps", std::nullopt}}, "Array<Step>", *steps);
    // The index goes into the path, so an error in the third step is located at “steps”, index 2.
    // The first bad step ends the decoding.
    for (std::size_t k = 0; k < steps->size(); ++k)
        script.steps.push_back(decodeStep((*steps)[k], withIndex({{"steps", std::nullopt}}, k)));
    // Absent or null leaves the value the script was constructed with. Any string other than the
    // two known ones is an error, so a misspelt choice cannot quietly pick a behaviour.
    if (const auto* onFailure = member(document, "onFailure")) {
        const Path path{{"onFailure", std::nullopt}};
        if (!onFailure->is_string())
            wrongType(path, "String", *onFailure);
        const auto choice = onFailure->get<std::string>();
        if (choice == "stop")
            script.onFailure = OnFailure::stop;
        else if (choice == "continue")
            script.onFailure = OnFailure::continueRun;
        else
            throw AutomationDecodeError(Kind::dataCorrupted, path,
                                        "Cannot initialize OnFailure from invalid String value " + choice);
    }
    return script;
}

bool AutomationScript::endsWithQuit() const
{
    // back() is undefined on an empty list, hence the first test. Only the last step counts; a
    // quit earlier in the script does not. It needs no validation first, so it can be asked of a
    // script that validate refuses.
    return !steps.empty() && steps.back().verb == Verb::quit;
}

void AutomationScript::validate(bool hasOutputFolder) const
{
    // Steps are counted from 1 in the message, so a broken rule at index 0 reads “Step 1: …”.
    // Later steps are not looked at once one has failed.
    for (std::size_t k = 0; k < steps.size(); ++k)
        if (auto rule = brokenRule(steps[k], hasOutputFolder))
            throw AutomationInvalid("Step " + std::to_string(k + 1) + ": " + *rule);
}

std::string describeAutomationError(const std::exception& error)
{
    // The automation errors carry finished sentences and are returned unchanged. Decoding errors
    // still need their location added below, and any other exception gets the application's
    // general wording.
    if (const auto* failure = dynamic_cast<const AutomationFailure*>(&error))
        return failure->description();
    if (const auto* invalid = dynamic_cast<const AutomationInvalid*>(&error))
        return invalid->description();
    const auto* decoding = dynamic_cast<const AutomationDecodeError*>(&error);
    if (!decoding)
        return userFacingMessage(error);
    std::string rendered;
    // Joins the path from the outside in. For the “seconds” of the third step the elements are
    // steps, 2 and seconds, giving “steps › step 3 › seconds”.
    for (const auto& element : decoding->path()) {
        if (!rendered.empty())
            rendered += " › ";
        rendered += element.index ? "step " + std::to_string(*element.index + 1) : element.key;
    }
    std::string sentence = "The script could not be read";
    // Errors about the document as a whole, such as text that is not JSON, have an empty path, so
    // the “at” part is left out.
    if (!rendered.empty())
        sentence += " at " + rendered;
    sentence += ": ";
    sentence += decoding->description().empty() ? std::string("it is not valid JSON for a script.") : decoding->description();
    return sentence;
}

} // namespace qm
