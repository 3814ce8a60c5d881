/*
 * Prices a sewing order for a fixed copy of the editor's design and makes personalised copies of
 * it. Number fields pass through the parsers into the settings, and a changed setting restarts the
 * estimate job, which hands its generated stitches back for later runs. The batch job combines the
 * names text with one lettering object and gives the resulting documents to the opener. Both jobs
 * carry a request number, and their callbacks drop a result whose number is no longer the latest.
 * Saving and batches need the editor to be still at the revision the copy was taken from.
 */
#include "App/Sheets/Production/ProductionOrderModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <unicode/currunit.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/ProductionOperations.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationPipeline.h"

namespace qm {

namespace {

// The two jobs run under separate keys so that cancelBatch() can name the batch without touching
// the estimate.
constexpr char kEstimate[] = "estimate";
constexpr char kBatch[] = "batch";

// Tabs and every Unicode space separator, not line breaks.
bool isHorizontalBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Moves both ends inwards past blanks: a tab, a space, "12" and a space give begin 2 and end 4, so
// "12" is left. Text of blanks alone gives an empty string, because the first loop stops at end
// and the second then has nothing to do.
QString trimmedHorizontally(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalBlank(text[begin]))
        ++begin;
    while (end > begin && isHorizontalBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Each of these breaks is a single UTF-16 unit, so parsedNames() can test the text one QChar at a
// time.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Maps a label to the settings member it edits, so that fieldText() and editField() share one
// lookup for reading and writing. The keys must match decimalLabels() letter for letter: an
// unknown label gives null, and the field would then show no value and take no edits. The quantity
// is absent because it is parsed as an integer.
double ProductionSettings::*decimalField(const std::string& label)
{
    static const std::map<std::string, double ProductionSettings::*> fields = {
        {"Materials per item", &ProductionSettings::materialsPerItem},
        {"Machine cost per hour", &ProductionSettings::machineHourlyRate},
        {"Labor cost per hour", &ProductionSettings::laborHourlyRate},
        {"Order setup minutes", &ProductionSettings::setupMinutes},
        {"Handling minutes per item", &ProductionSettings::handlingMinutesPerItem},
        {"Target margin (%)", &ProductionSettings::marginPercent},
    };
    const auto it = fields.find(label);
    return it == fields.end() ? nullptr : it->second;
}

// Carries the stitches back together with the estimate, so the callback can keep them for the next
// run.
struct Estimated {
    ProductionEstimate estimate;
    std::shared_ptr<const StitchSequence> stitches;
};

} // namespace

const std::vector<std::string>& ProductionOrderModel::decimalLabels()
{
    static const std::vector<std::string> labels = {"Materials per item",    "Machine cost per hour",
                                                    "Labor cost per hour",   "Order setup minutes",
                                                    "Handling minutes per item", "Target margin (%)"};
    return labels;
}

ProductionOrderModel::ProductionOrderModel(DesignEditorModel* editor, CopyOpener opener,
                                           std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), editor_(editor), opener_(std::move(opener)), jobs_(this, std::move(executor))
{
    if (editor_) {
        expected_ = editor_->design();
        expectedRevision_ = editor_->revision();
        // A design edit replaces neither the template nor the estimate. The signal makes listeners
        // ask canSaveSettings() and canCreate() again, which turn false once the revision has
        // moved.
        connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
            if (field == EditorField::design)
                emit changed();
        });
    }
    settings_ = expected_.metadata.productionSettings.value_or(ProductionSettings());
    // The first lettering object is preselected. If there is none the id stays empty, and
    // canCreate() stays false until one is set.
    for (const auto& object : expected_.objects)
        if (object.kind() == DesignObject::Kind::lettering) {
            letteringID_ = object.id();
            break;
        }
    // Must come after the template and the settings are in place, since the job copies both.
    restartEstimate();
}

ProductionOrderModel::~ProductionOrderModel()
{
    jobs_.cancelAll();
}

std::optional<std::int64_t> ProductionOrderModel::parseInteger(const QString& text)
{
    const std::string trimmed = trimmedHorizontally(text).toStdString();
    if (trimmed.empty())
        return std::nullopt;
    std::string_view digits = trimmed;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Rejects a bare sign, a second sign as in "+-5", and anything with a point or a grouping
    // mark.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // from_chars() reads a minus but not a plus, so just the minus is put back: "+12" is parsed as
    // "12".
    const std::string signedText = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    const auto [at, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    // Values beyond 64 bits end here: 9223372036854775808 is refused, while -9223372036854775808
    // still fits.
    if (error != std::errc() || at != signedText.data() + signedText.size())
        return std::nullopt;
    return value;
}

std::optional<double> ProductionOrderModel::parseDecimal(const QString& text, const QLocale& locale)
{
    QString trimmed = trimmedHorizontally(text);
    const QString separator = locale.decimalPoint().isEmpty() ? QStringLiteral(".") : locale.decimalPoint();
    // With a comma as the separator "12,5" becomes "12.5". "1.234,5" becomes "1.234.5", which
    // from_chars() reads only up to the second point, so the end check below refuses it.
    trimmed.replace(separator, QStringLiteral("."));
    std::string ascii = trimmed.toStdString();
    // from_chars() takes no leading plus. "+-5" keeps its plus and therefore fails, instead of
    // being read as -5.
    if (ascii.size() > 1 && ascii[0] == '+' && ascii[1] != '-')
        ascii.erase(0, 1);
    // Only a sign, digits, one point and an exponent: no words such as "inf" or "nan".
    if (ascii.empty() || ascii.find_first_not_of("+-0123456789.eE") != std::string::npos)
        return std::nullopt;
    double value = 0;
    const auto [at, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || at != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString ProductionOrderModel::decimalText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Whole numbers get a fraction, so 12 reads "12.0". Text with an exponent, such as "1e+20", is
    // left alone because a suffix would spoil it, and so are infinity and NaN.
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QString ProductionOrderModel::currencyText(const Money& amount, const std::string& isoCode, const QLocale& locale)
{
    // The amount goes to ICU as decimal text, not as a double, so no binary rounding creeps in.
    const std::string decimal = amount.text();
    UErrorCode status = U_ZERO_ERROR;
    const std::u16string code(isoCode.begin(), isoCode.end());
    const icu::CurrencyUnit unit(code.c_str(), status);
    // ICU reports errors through status, which is passed on from call to call. A failure at any
    // step leads to the plain form at the end: the code, a space and the amount.
    if (U_SUCCESS(status)) {
        // The untranslated "C" locale formats as American English does.
        const std::string name = locale.language() == QLocale::C ? "en_US" : locale.name().toStdString();
        const icu::Locale where(name.c_str());
        const auto formatted =
            icu::number::NumberFormatter::withLocale(where).unit(unit).formatDecimal(decimal.c_str(), status);
        const icu::UnicodeString text = formatted.toString(status);
        if (U_SUCCESS(status))
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
    }
    return QString::fromStdString(isoCode + " " + decimal);
}

std::vector<std::string> ProductionOrderModel::parsedNames(const QString& names)
{
    std::vector<std::string> kept;
    qsizetype start = 0;
    // Runs one step past the end so that a last line without a break is also closed. In "Ann", CR,
    // LF, "Bo" the CR closes "Ann", the LF closes an empty line that is dropped, and the end
    // closes "Bo".
    for (qsizetype i = 0; i <= names.size(); ++i) {
        if (i < names.size() && !isLineBreak(names[i]))
            continue;
        const QString line = names.mid(start, i - start);
        // Trimming serves just the blank test; the line is kept with its outer spaces.
        if (!trimmedHorizontally(line).isEmpty())
            kept.push_back(line.toStdString());
        start = i + 1;
    }
    return kept;
}

// Compares revision numbers, not designs. It is false once close() has dropped the editor or the
// editor has been destroyed.
bool ProductionOrderModel::templateIsCurrent() const
{
    return editor_ && editor_->revision() == expectedRevision_;
}

// The setters and editField() come through here. Equal settings keep the finished estimate and
// send no signal.
void ProductionOrderModel::setSettings(const ProductionSettings& settings)
{
    if (settings == settings_)
        return;
    settings_ = settings;
    restartEstimate();
}

void ProductionOrderModel::setCurrency(const std::string& code)
{
    ProductionSettings next = settings_;
    next.currency = code;
    setSettings(next);
}

void ProductionOrderModel::setSpeed(const SewSpeedProfile& profile)
{
    ProductionSettings next = settings_;
    next.speed = profile;
    setSettings(next);
}

QString ProductionOrderModel::fieldText(const std::string& label) const
{
    // Typed text wins even when it parsed, so "1.50" is not rewritten as "1.5" under the user's
    // cursor.
    if (const auto it = rawNumbers_.find(label); it != rawNumbers_.end())
        return it->second;
    if (label == quantityLabel)
        return QString::number(settings_.quantity);
    if (const auto field = decimalField(label))
        return decimalText(settings_.*field);
    return {};
}

// Typing "12x" over a quantity of 12 keeps the text and marks the label invalid, while the
// settings stay at 12. Typing "125" next clears the mark, sets 125 and restarts the estimate.
void ProductionOrderModel::editField(const std::string& label, const QString& text, const QLocale& locale)
{
    rawNumbers_[label] = text;
    ProductionSettings next = settings_;
    bool valid = false;
    if (label == quantityLabel) {
        if (const auto value = parseInteger(text)) {
            next.quantity = *value;
            valid = true;
        }
    } else if (const auto field = decimalField(label)) {
        if (const auto value = parseDecimal(text, locale)) {
            next.*field = *value;
            valid = true;
        }
    } else {
        return;
    }
    if (valid)
        invalidNumbers_.erase(label);
    else
        invalidNumbers_.insert(label);
    // setSettings() is silent for equal settings, yet the text or the invalid mark may have
    // changed, so the signal is sent here.
    if (next == settings_)
        emit changed();
    else
        setSettings(next);
}

std::optional<std::string> ProductionOrderModel::invalidNumbersText() const
{
    if (invalidNumbers_.empty())
        return std::nullopt;
    std::string text = "Enter a valid number for: ";
    bool first = true;
    // The set yields the labels in alphabetical order, not in the order of the sheet.
    for (const auto& label : invalidNumbers_) {
        text += (first ? "" : ", ") + label;
        first = false;
    }
    return text + ".";
}

// An estimate must be present, and restartEstimate() clears it, so settings that are still being
// priced or could not be priced cannot be saved.
bool ProductionOrderModel::canSaveSettings() const
{
    return templateIsCurrent() && !calculating_ && estimate_ && !creating_ && invalidNumbers_.empty();
}

void ProductionOrderModel::saveSettings()
{
    if (!editor_ || !canSaveSettings())
        return;
    if (productionOperations::saveProductionSettings(*editor_, settings_, expectedRevision_)) {
        // The saved design becomes the new template. With the old revision kept, a save that moves
        // the revision would make templateIsCurrent() false.
        expected_ = editor_->design();
        expectedRevision_ = editor_->revision();
        message_ = savedMessage;
        // The template's stitches did not change: only its metadata did.
    } else {
        failure_ = editor_->lastError().value_or("The template changed. Reopen the order.");
    }
    emit changed();
}

std::vector<DesignObject> ProductionOrderModel::letteringObjects() const
{
    std::vector<DesignObject> found;
    for (const auto& object : expected_.objects)
        if (object.kind() == DesignObject::Kind::lettering)
            found.push_back(object);
    return found;
}

void ProductionOrderModel::setLetteringID(const std::optional<Uuid>& id)
{
    letteringID_ = id;
    emit changed();
}

void ProductionOrderModel::setNames(const QString& names)
{
    if (names == names_)
        return;
    names_ = names;
    emit changed();
}

std::string ProductionOrderModel::namesCaption() const
{
    return std::to_string(parsedNames(names_).size()) +
           " names. Each opens as an editable, unsaved design tab. All names are checked before any tabs open. "
           "Per-character stitch overrides must be cleared in a template copy first.";
}

// Allows 1 to 100 names. The byte limit applies to the whole text in UTF-8, blank lines and breaks
// included.
bool ProductionOrderModel::canCreate() const
{
    const auto count = parsedNames(names_).size();
    return templateIsCurrent() && !creating_ && letteringID_ && count >= 1 && count <= maxNames &&
           static_cast<std::size_t>(names_.toUtf8().size()) <= maxNameBytes;
}

void ProductionOrderModel::createPersonalizedDesigns()
{
    if (!editor_ || !letteringID_ || !templateIsCurrent() || creating_)
        return;
    // The snapshot is taken here and moved into the job, so the background work uses copies and
    // never reaches into the editor.
    QMDesignDocument base = editor_->recoverySnapshot().first;
    const std::uint64_t request = ++batchRequest_;
    creating_ = true;
    failure_.reset();
    emit changed();
    jobs_.start(
        kBatch,
        [base = std::move(base), templateDesign = expected_, lettering = *letteringID_,
         names = parsedNames(names_)] {
            return productionOperations::personalizedDocuments(
                base, ProductionOrder::personalize(templateDesign, lettering, names));
        },
        [this, request](std::vector<QMDesignDocument> documents) {
            // A result that arrives after cancelBatch() or close() has an old number and must not
            // open tabs.
            if (request != batchRequest_ || !editor_)
                return;
            try {
                if (!opener_)
                    throw GenerationError::invalidParameter("The library is not available.");
                opener_(std::move(documents), *editor_, expected_);
            } catch (const std::exception& error) {
                // The batch may have been cancelled while the opener ran; its error then no longer
                // concerns the sheet.
                if (request != batchRequest_)
                    return;
                failure_ = userFacingMessage(error);
                creating_ = false;
                emit changed();
                return;
            }
            // The flag is cleared before the signals so that their receivers find the model idle.
            creating_ = false;
            emit changed();
            emit finished();
        },
        [this, request](const std::exception& error) {
            if (request != batchRequest_)
                return;
            failure_ = userFacingMessage(error);
            creating_ = false;
            emit changed();
        });
}

void ProductionOrderModel::cancelBatch()
{
    // Raising the number makes the callbacks ignore a result that the cancellation came too late
    // to stop.
    ++batchRequest_;
    jobs_.cancel(kBatch);
    if (creating_) {
        creating_ = false;
        emit changed();
    }
}

// Outdates both requests and lets go of the editor, after which saving and creating return at
// once. No signal is sent.
void ProductionOrderModel::close()
{
    ++batchRequest_;
    ++estimateRequest_;
    jobs_.cancelAll();
    editor_ = nullptr;
}

void ProductionOrderModel::restartEstimate()
{
    const std::uint64_t request = ++estimateRequest_;
    // The old estimate belongs to other settings, so it is cleared before the signal and
    // canSaveSettings() is false from here on.
    estimate_.reset();
    calculating_ = true;
    failure_.reset();
    emit changed();
    // Generating the template is the slow part: it happens once, and every later estimate
    // only prices the kept stitches.
    jobs_.start(
        kEstimate,
        [design = templateStitches_ ? Design{} : expected_, stitches = templateStitches_, settings = settings_] {
            Estimated out;
            out.stitches = stitches;
            if (!out.stitches)
                out.stitches = std::make_shared<const StitchSequence>(
                    generateDetailedSequence(design, GenerationContext::defaultContext()).sequence);
            out.estimate = ProductionOrder::estimate(*out.stitches, settings);
            return out;
        },
        [this, request](Estimated result) {
            if (request != estimateRequest_)
                return;
            templateStitches_ = std::move(result.stitches);
            estimate_ = result.estimate;
            calculating_ = false;
            emit changed();
        },
        [this, request](const std::exception& error) {
            if (request != estimateRequest_)
                return;
            // The estimate stays empty after a failure, which keeps saving blocked until a later
            // run succeeds.
            failure_ = userFacingMessage(error);
            calculating_ = false;
            emit changed();
        });
}

} // namespace qm

#include "moc_ProductionOrderModel.cpp"
