#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "App/Sheets/Kit/PausedWork.h"
#include "App/Sheets/Production/ThreadShoppingList.h"

namespace qm {

class DesignEditorModel;

// The "Thread Shopping List" sheet without a display: copies, multiplier and tail for this
// list only, the rows of the editor's design computed in the background after a short pause
// (every change of the design or a setting stops the run in flight, empties the ticks and the
// copy message), the "Have Enough" ticks, and copying the full or still-needed plan to the
// clipboard as plain text. Nothing is stored. Main thread only.
class ThreadShoppingListModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Thread Shopping List";
    using Settings = ThreadShoppingList::Settings;
    using Row = ThreadShoppingList::Row;
    // Writes plain text to the clipboard; false when the clipboard refused it.
    using ClipboardWriter = std::function<bool(const QString&)>;

    ThreadShoppingListModel(DesignEditorModel* editor, ClipboardWriter clipboard = systemClipboard(),
                            std::chrono::milliseconds pause = PausedWork::standardPause,
                            std::shared_ptr<Executor> executor = poolExecutor(), QObject* parent = nullptr);
    ~ThreadShoppingListModel() override;

    // Clears the system clipboard and writes the text; true when it reads back.
    static ClipboardWriter systemClipboard();

    const Settings& settings() const { return settings_; }
    void setSettings(const Settings& settings);
    // Multiplier 1.5 and tail 0.1 again; the copies stay.
    void resetAllowances();

    bool preparing() const { return preparing_; }
    const std::optional<std::string>& failure() const { return failure_; }
    const std::optional<std::string>& copied() const { return copied_; }
    // The rows of the values on screen (empty while preparing or failed).
    const std::vector<Row>& visibleRows() const { return rows_; }
    std::vector<Row> neededRows() const;
    double total(const std::vector<Row>& rows) const;
    bool hasList() const { return prepared_; }

    bool isOwned(std::int64_t colorIndex) const { return owned_.contains(colorIndex); }
    void setOwned(std::int64_t colorIndex, bool owned);
    // "Copy All" (false) or "Copy Needed" (true).
    void copy(bool neededOnly);
    std::uint64_t startedRuns() const { return work_.starts(); }

    void close();

signals:
    void changed();

private:
    void restart(bool inputsChanged);

    QPointer<DesignEditorModel> editor_;
    ClipboardWriter clipboard_;
    Settings settings_;
    std::vector<Row> rows_;
    bool prepared_ = false;
    bool preparing_ = true;
    std::optional<std::string> failure_;
    std::optional<std::string> copied_;
    std::set<std::int64_t> owned_;
    PausedWork work_;
};

} // namespace qm
