#pragma once

#include <QObject>

namespace qm {

// The application-wide flags of the help sheets that the library main window presents: the
// help reference (opened at "Run, satin and fill stitches"), the shortcut reference and the
// diagnostic report. The Help menu and the guided panel raise them; closing a sheet lowers its
// flag. Main thread only.
class HelpSheets : public QObject {
    Q_OBJECT
public:
    enum class Sheet { helpReference, shortcutReference, diagnostics };

    using QObject::QObject;

    bool showHelpReference() const { return helpReference_; }
    bool showShortcutReference() const { return shortcutReference_; }
    bool showDiagnostics() const { return diagnostics_; }
    bool isShown(Sheet sheet) const;
    // Stores the flag; notifies only when it changed.
    void setShown(Sheet sheet, bool shown);

signals:
    void changed(qm::HelpSheets::Sheet sheet);

private:
    bool helpReference_ = false;
    bool shortcutReference_ = false;
    bool diagnostics_ = false;
};

} // namespace qm
