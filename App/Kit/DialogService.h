#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qm {

// An alert with its buttons in the order the caller lists them.
struct AlertButton {
    enum class Role { normal, cancel, destructive };
    std::string title;
    Role role = Role::normal;
    bool operator==(const AlertButton&) const = default;
};

struct AlertRequest {
    enum class Style { informational, warning, critical };
    std::string title;
    std::string message;
    std::vector<AlertButton> buttons; // empty: one "OK" button
    Style style = Style::warning;
    bool operator==(const AlertRequest&) const = default;
};

// A file type filter of an open or save panel: "Embroidery designs" with {"pes", "dst"}.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // lower case, without the dot
    bool operator==(const FileFilter&) const = default;
};

struct OpenPanelRequest {
    std::string title;
    std::vector<FileFilter> filters;
    bool multiple = false;
    std::optional<std::filesystem::path> directory;
    bool operator==(const OpenPanelRequest&) const = default;
};

struct SavePanelRequest {
    std::string title;
    std::string suggestedName;
    std::vector<FileFilter> filters;
    std::optional<std::filesystem::path> directory;
    // The panel asks before an existing file is chosen; off when the caller first checks
    // whether the file may be written at all and asks itself.
    bool confirmOverwrite = true;
    bool operator==(const SavePanelRequest&) const = default;
};

struct FolderPanelRequest {
    std::string title;
    std::optional<std::filesystem::path> directory;
    // A sentence the panel shows about what the folder is for; none when empty.
    std::string message;
    bool operator==(const FolderPanelRequest&) const = default;
};

// Every alert and file panel that a model shows goes through this service, so models are
// tested with the scripted fake below. Calls are modal: they return the user's answer.
class DialogService {
public:
    virtual ~DialogService() = default;
    // The index of the chosen button (0 for the implicit "OK").
    virtual std::size_t alert(const AlertRequest& request) = 0;
    // The chosen files; empty when cancelled.
    virtual std::vector<std::filesystem::path> openFiles(const OpenPanelRequest& request) = 0;
    virtual std::optional<std::filesystem::path> saveFile(const SavePanelRequest& request) = 0;
    virtual std::optional<std::filesystem::path> chooseFolder(const FolderPanelRequest& request) = 0;
};

// The test double: answers are scripted in order; every request is recorded. A request that
// finds no scripted answer of its kind throws std::logic_error, so a test sees an unexpected
// prompt as a failure.
class ScriptedDialogService final : public DialogService {
public:
    using Request = std::variant<AlertRequest, OpenPanelRequest, SavePanelRequest, FolderPanelRequest>;

    // Queue answers.
    void answerAlertIndex(std::size_t buttonIndex) { alerts_.emplace_back(buttonIndex); }
    // Answers the next alert with the button of this title (checked when the alert comes).
    void answerAlert(const std::string& buttonTitle) { alerts_.emplace_back(buttonTitle); }
    void answerAlert(const char* buttonTitle) { alerts_.emplace_back(std::string(buttonTitle)); }
    void answerOpen(std::vector<std::filesystem::path> files) { opens_.push_back(std::move(files)); }
    void answerSave(std::optional<std::filesystem::path> file) { saves_.push_back(std::move(file)); }
    void answerFolder(std::optional<std::filesystem::path> folder) { folders_.push_back(std::move(folder)); }

    std::size_t alert(const AlertRequest& request) override;
    std::vector<std::filesystem::path> openFiles(const OpenPanelRequest& request) override;
    std::optional<std::filesystem::path> saveFile(const SavePanelRequest& request) override;
    std::optional<std::filesystem::path> chooseFolder(const FolderPanelRequest& request) override;

    const std::vector<Request>& requests() const { return requests_; }
    std::vector<AlertRequest> alerts() const;
    // True when every scripted answer has been used.
    bool exhausted() const;

private:
    std::vector<Request> requests_;
    std::deque<std::variant<std::size_t, std::string>> alerts_;
    std::deque<std::vector<std::filesystem::path>> opens_;
    std::deque<std::optional<std::filesystem::path>> saves_;
    std::deque<std::optional<std::filesystem::path>> folders_;
};

} // namespace qm
