#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>

#include "App/Kit/LatestJobs.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/ProductionSettings.h"
#include "Engine/Production/Sewing/ProductionOrder.h"

namespace qm {

class DesignEditorModel;

// The "Production Order" sheet without a display. It works on the design as it was when the
// sheet opened (the template): the job cost inputs with the text typed into each number field
// kept until it parses, the cost estimate recomputed in the background on every change (the
// run in flight is stopped; the template's stitches are generated once), saving the inputs in
// the template as one undo step, and a batch of personalised copies of one lettering object,
// opened as new unsaved tabs only when every name passed. Main thread only.
class ProductionOrderModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Production Order";
    static constexpr const char* quantityLabel = "Quantity";
    // The labels of the decimal fields, in the sheet's order.
    static const std::vector<std::string>& decimalLabels();
    static constexpr std::size_t maxNames = 100;
    static constexpr std::size_t maxNameBytes = 20'000;
    static constexpr const char* templateChanged =
        "The template changed. Reopen Production Order to review the current design.";
    static constexpr const char* savedMessage =
        "Order settings are now part of this design. Save the .qmdesign template to reuse them.";

    // Opens the copies as new unsaved design tabs; throws with the sentence to show.
    using CopyOpener = std::function<void(std::vector<QMDesignDocument> documents, const DesignEditorModel& editor,
                                          const Design& templateDesign)>;

    ProductionOrderModel(DesignEditorModel* editor, CopyOpener opener,
                         std::shared_ptr<Executor> executor = poolExecutor(), QObject* parent = nullptr);
    ~ProductionOrderModel() override;

    // ---- Texts and parsing, display-free ---------------------------------------------------
    // A signed 64-bit decimal integer after trimming horizontal blanks; nothing otherwise.
    static std::optional<std::int64_t> parseInteger(const QString& text);
    // A finite number after trimming horizontal blanks, with the locale's decimal separator
    // (or ".") read as the point; grouping separators are not accepted.
    static std::optional<double> parseDecimal(const QString& text, const QLocale& locale = QLocale());
    // The shortest text that reads back as the value: "0.0", "12.5".
    static QString decimalText(double value);
    // The amount in the currency of the ISO code, in the locale's currency format.
    static QString currencyText(const Money& amount, const std::string& isoCode, const QLocale& locale = QLocale());
    // The lines of the names text that are not blank, each as typed.
    static std::vector<std::string> parsedNames(const QString& names);

    // ---- State -------------------------------------------------------------------------------
    const Design& templateDesign() const { return expected_; }
    // True while the editor's design is still the template.
    bool templateIsCurrent() const;
    const ProductionSettings& settings() const { return settings_; }
    void setCurrency(const std::string& code);
    void setSpeed(const SewSpeedProfile& profile);
    // The text a number field shows: as typed, else the value.
    QString fieldText(const std::string& label) const;
    // A keystroke in a number field: the text is kept; the value changes when it parses.
    void editField(const std::string& label, const QString& text, const QLocale& locale = QLocale());
    const std::set<std::string>& invalidNumbers() const { return invalidNumbers_; }
    // "Enter a valid number for: Labor cost per hour, Quantity." or nothing.
    std::optional<std::string> invalidNumbersText() const;

    bool calculating() const { return calculating_; }
    const std::optional<ProductionEstimate>& estimate() const { return estimate_; }
    const std::optional<std::string>& failure() const { return failure_; }
    const std::optional<std::string>& message() const { return message_; }
    bool canSaveSettings() const;
    void saveSettings();

    // The lettering objects of the template, in sewing order.
    std::vector<DesignObject> letteringObjects() const;
    const std::optional<Uuid>& letteringID() const { return letteringID_; }
    void setLetteringID(const std::optional<Uuid>& id);
    const QString& names() const { return names_; }
    void setNames(const QString& names);
    // "2 names. Each opens as …"
    std::string namesCaption() const;
    bool creating() const { return creating_; }
    bool canCreate() const;
    void createPersonalizedDesigns();
    // Stops the batch; nothing opens afterwards.
    void cancelBatch();
    void close();

signals:
    void changed();
    // A batch opened its tabs: the sheet closes.
    void finished();

private:
    void restartEstimate();
    void setSettings(const ProductionSettings& settings);

    QPointer<DesignEditorModel> editor_;
    CopyOpener opener_;
    Design expected_;
    std::uint64_t expectedRevision_ = 0;
    ProductionSettings settings_;
    QString names_;
    std::optional<Uuid> letteringID_;
    std::optional<ProductionEstimate> estimate_;
    std::optional<std::string> failure_;
    std::optional<std::string> message_;
    bool calculating_ = true;
    bool creating_ = false;
    std::map<std::string, QString> rawNumbers_;
    std::set<std::string> invalidNumbers_;
    // The template's stitches, generated by the first estimate and shared by the later ones.
    std::shared_ptr<const StitchSequence> templateStitches_;
    std::uint64_t estimateRequest_ = 0;
    std::uint64_t batchRequest_ = 0;
    LatestJobs jobs_;
};

} // namespace qm
