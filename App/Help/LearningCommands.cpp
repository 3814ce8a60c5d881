/*
 * Builds the Help menu's group of entries and the two URLs that its desktop entries can open.
 * learningCommands only wires up the callbacks it is given: the notices URL must be known when the
 * menu is built, because it decides whether that entry exists, while the mail URL is asked for
 * when the entry is chosen. Each entry passes through one helper that ties being enabled to having
 * an action.
 */
#include "App/Help/LearningCommands.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace qm {

namespace {

MenuCommand entry(std::string id, std::string title, std::function<void()> action, bool enabled)
{
    MenuCommand item;
    item.id = std::move(id);
    item.title = std::move(title);
    // Tested before the move below, since a moved-from std::function can no longer tell whether it
    // held an action.
    item.enabled = enabled && static_cast<bool>(action);
    item.action = std::move(action);
    return item;
}

QString text(const std::optional<QVariantMap>& info, const char* key, const char* fallback)
{
    // A missing key gives an invalid QVariant and so the fallback, as does a number, which is not
    // converted. An empty string is text and is kept.
    if (info) {
        const auto value = info->value(key);
        if (value.typeId() == QMetaType::QString)
            return value.toString();
    }
    return QString::fromUtf8(fallback);
}

} // namespace

std::vector<MenuContribution> learningCommands(const LearningActions& actions, const FocusedValues& focused)
{
    const bool library = focused.library != nullptr;
    // An action runs only while a library is focused at the moment it is chosen.
    auto guarded = [&focused](std::function<void()> action) -> std::function<void()> {
        // An empty action stays empty, so entry() disables the item; wrapped in a lambda it would
        // look usable.
        if (!action)
            return {};
        return [action, library = focused.library] {
            if (library)
                action();
        };
    };
    std::vector<MenuItem> items{
        entry("help.helpReference", "Help & Embroidery Glossary…", guarded(actions.showHelpReference), library),
        entry("help.guidedProject", "Guided Project", guarded(actions.startGuidedProject), library),
        entry("help.shortcutReference", "Shortcut Reference…", guarded(actions.showShortcutReference), library),
    };
    if (actions.noticesFile && actions.openUrl)
        items.push_back(entry("help.notices", "Third-Party Notices…",
                              [open = actions.openUrl, file = *actions.noticesFile] { open(file); }, true));
    items.push_back(MenuSeparator{});
    items.push_back(
        entry("help.diagnosticReport", "Review a Diagnostic Report…", guarded(actions.showDiagnostics), library));
    // Stays empty unless both callbacks exist, and entry() then disables the item although it is
    // passed true.
    std::function<void()> feedback;
    if (actions.openUrl && actions.feedbackMail)
        feedback = [open = actions.openUrl, mail = actions.feedbackMail] {
            if (auto url = mail())
                open(*url);
        };
    items.push_back(entry("help.feedback", "Send Feedback…", feedback, true));
    return {MenuContribution::replacing(MenuPlace::help, std::move(items))};
}

std::optional<QUrl> feedbackMailURL(const std::optional<QVariantMap>& info, const OperatingSystemVersion& system)
{
    const QString version = text(info, "version", "unknown");
    const QString build = text(info, "build", "?");
    // The four-argument arg() substitutes in one pass, so a "%1" inside a version text is not
    // replaced again.
    const QString signature = QString("Quillmarsh %1 (build %2), %3 %4")
                                  .arg(version, build, QString::fromStdString(system.name),
                                       QString::fromStdString(system.dotted()));
    QUrl url;
    url.setScheme("mailto");
    url.setPath(QString::fromUtf8(feedbackAddress));
    // Both values are percent-encoded in full, so "&", "+" and "=" in a value stay text.
    auto encoded = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    const QString body =
        QString("What were you trying to do, and what happened?\n\n\n") + QChar(0x2014) + "\n" + signature;
    // The query is already encoded, for example "Quillmarsh%201.2%20feedback", so it is parsed
    // strictly instead of being repaired by Qt's tolerant mode.
    url.setQuery("subject=" + encoded("Quillmarsh " + version + " feedback") + "&body=" + encoded(body),
                 QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> bundledNoticesFile(const QString& folder)
{
    QFile resource(":/qm/help/THIRD_PARTY_NOTICES.md");
    if (!resource.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = resource.readAll();
    // Copied out (atomically) so that the desktop's Markdown viewer can open it.
    if (!QDir().mkpath(folder))
        return std::nullopt;
    const QString path = QDir(folder).filePath("THIRD_PARTY_NOTICES.md");
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). A return
    // before that discards the temporary file and leaves an earlier copy as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

} // namespace qm
