/*
 * Maps a Sheet to its flag for reads and writes; repeating a state emits nothing.
 */
#include "App/Help/HelpSheets.h"

namespace qm {

bool HelpSheets::isShown(Sheet sheet) const
{
    switch (sheet) {
    case Sheet::helpReference: return helpReference_;
    case Sheet::shortcutReference: return shortcutReference_;
    case Sheet::diagnostics: return diagnostics_;
    }
    return false;
}

void HelpSheets::setShown(Sheet sheet, bool shown)
{
    // Whatever is not one of the first two falls to diagnostics_, so a new Sheet needs a branch
    // here.
    bool& flag = sheet == Sheet::helpReference       ? helpReference_
                 : sheet == Sheet::shortcutReference ? shortcutReference_
                                                     : diagnostics_;
    if (flag == shown)
        return;
    flag = shown;
    emit changed(sheet);
}

} // namespace qm

#include "moc_HelpSheets.cpp"
