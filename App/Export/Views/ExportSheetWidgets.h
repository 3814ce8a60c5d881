#pragma once

// Small pieces the export, send and batch sheets share: the title row with its help button,
// report lines as labels with their symbols and colours, and posting an announcement.

#include <functional>
#include <vector>

#include <QString>

#include "App/Export/ExportReport.h"

class QBoxLayout;
class QComboBox;
class QDialog;
class QLabel;
class QVBoxLayout;
class QScrollArea;
class QWidget;

namespace qm {

// The frame every export sheet shares: a window-modal dialog named `objectName`, with the
// title as window title and accessible name, and a column with 24 points of margin that
// starts with the title row. Returns the column.
QVBoxLayout* setUpSheet(QDialog* sheet, const QString& objectName, const QString& title, const QString& helpTopic,
                        int spacing);
// The PES version picker: version 6 with thread names and colours, version 1 for older machines.
QComboBox* pesVersionPicker(QWidget* parent);

// "Export Machine File" in a large bold font, a flexible space and a help button whose tooltip
// names the help topic.
QWidget* sheetTitleRow(const QString& title, const QString& helpTopic, QWidget* parent);
// One report line: its symbol, its text (selectable for failures) in the line's colour and the
// accessible label. `onFix` is called with the line's fix when it has one.
QWidget* reportLineWidget(const ReportLine& line, QWidget* parent,
                          const std::function<void(const QualityFix&)>& onFix = {});
// A caption label in the secondary colour.
QLabel* captionLabel(const QString& text, QWidget* parent, bool small = true);
// Posts the sentence to assistive technologies as a change of the widget's accessible
// description (Qt 6.4 has no announcement event).
void announce(QWidget* widget, const QString& text);
// Keeps the scroll area's content at least as tall as its wrapped lines need at the viewport's
// width (a scroll area otherwise squeezes word-wrapped labels into one line). Refits on every
// resize of the viewport; call fitScrollContent after changing the content.
void keepScrollContentFitted(QScrollArea* area);
void fitScrollContent(QScrollArea* area);
// Removes and deletes every item of a layout.
void clearLayout(QBoxLayout* layout);

} // namespace qm
