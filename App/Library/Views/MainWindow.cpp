/*
 * Assembles the main window: session strip and recovery messages on top, below them the sidebar
 * beside a stack that shows one of three pages, the library pane, a session's design tab or the
 * sample canvas. Controls write to the library; its changed signal comes back to refreshPane() for
 * titles and toolbar, to refreshDetail() for the page in front, or to one of the two sheet
 * functions. Several features are hooks that the application can set after construction, so they
 * are tested when used, and showEvent() refreshes once more to pick them up. The first showEvent()
 * also starts the library.
 */
#include "App/Library/Views/MainWindow.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Sessions/Views/RecoveryNotice.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorEnvironment.h"
#include "App/Export/Views/BatchConversionSheet.h"
#include "App/Gallery/Views/DesignInfoPanel.h"
#include "App/Gallery/Views/DuplicateReviewView.h"
#include "App/Gallery/Views/GalleryView.h"
#include "App/Kit/Clock.h"
#include "App/Kit/FocusScope.h"
#include "App/Kit/Icons.h"
#include "App/Kit/Views/ControlAvailability.h"
#include "App/Kit/Views/FileManager.h"
#include "App/Kit/Views/WindowFocus.h"
#include "App/Library/FilterChoices.h"
#include "App/Library/LibraryGallery.h"
#include "App/Library/LibraryModel.h"
#include "App/Library/SessionStrip.h"
#include "App/Library/Views/FilterPopover.h"
#include "App/Library/Views/LibrarySidebarView.h"
#include "App/Library/Views/SaveSmartFolderSheet.h"
#include "App/Library/Views/SessionStripView.h"
#include "App/Sessions/DesignDrop.h"

namespace qm {

namespace {

// The canvas of a session's editor, shown as the design tab until the editor screen is hosted.
QWidget* canvasTab(DesignEditorModel* editor, SettingsStore* settings, QWidget* parent)
{
    // A session without an editor still gets a canvas, with null dialogs, because the editor's
    // environment can be read only when there is an editor.
    return DesignCanvasWidget::over(editor, settings, {.dialogs = editor ? editor->environment().dialogs : nullptr},
                                    parent);
}

} // namespace

// Builds the widgets first, then connects the library's signals, then refreshes once by hand to
// show the present state. Members are initialised in the order of their declaration, so split_
// must be declared before sidebar_ and detail_, and detail_ before pane_, as each is the parent of
// the next.
MainWindow::MainWindow(LibraryModel& library, AppEnvironment environment, SettingsStore* settings, QWidget* parent)
    : GuardedWindow(&library, std::nullopt, parent), library_(library), environment_(std::move(environment)),
      settings_(settings), gallery_(new LibraryGallery(library, this)), strip_(new SessionStripView(library, this)),
      recoveryNotice_(new QLabel(this)), split_(new QSplitter(Qt::Horizontal, this)),
      sidebar_(new LibrarySidebarView(library, split_)), detail_(new QStackedWidget(split_)), pane_(new QWidget(detail_)),
      title_(new QLabel(pane_)), subtitle_(new QLabel(pane_))
{
    setObjectName("workspace");
    setWindowTitle("Quillmarsh[*]");
    setAcceptDrops(true);
    setMinimumSize(800, 520);
    focusScopeOf(this)->publish(FocusScope::Key::library, &library_);
    gallery_->reveal = [](const std::filesystem::path& file) { showInFileManager(file); };
    // The gallery gets wrappers that look at startGuidedProject when called, so the hook may be
    // set or replaced after the window is built.
    gallery_->guidedProject = [this] {
        if (startGuidedProject)
            startGuidedProject();
    };
    gallery_->hasGuidedProject = [this] { return static_cast<bool>(startGuidedProject); };
    // Reads the member, since the parameter of that name has been moved from. The variable only
    // has to be present here; its value is looked at when the page is made.
    showSample_ = environment_.has("QUILLMARSH_SAMPLE");

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* stripScroll = new QScrollArea(central);
    stripScroll->setObjectName("documentSessions");
    stripScroll->setWidget(strip_);
    stripScroll->setWidgetResizable(true);
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip gets the height it asks for plus 4 pixels: a hint of 36 gives 40. With the
    // vertical bar off, extra sessions can only be reached by scrolling sideways.
    stripScroll->setFixedHeight(strip_->sizeHint().height() + 4);
    stripScroll->setBackgroundRole(QPalette::Button);
    column->addWidget(stripScroll);
    recoveryNotice_->setObjectName("recoveryNotice");
    recoveryNotice_->setStyleSheet("color: #d32f2f; padding: 8px;");
    recoveryNotice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    recoveryNotice_->setWordWrap(true);
    column->addWidget(recoveryNotice_);
    // Copies that could not be restored: shown in the file manager or discarded, told once.
    column->addWidget(new RecoveryNotice(library_.documents(), &showInFileManager, this, false));
    // The only entry with a stretch factor, so the splitter takes all the height that the strip
    // and the notices leave.
    column->addWidget(split_, 1);
    setCentralWidget(central);

    sidebar_->setMinimumWidth(180);
    split_->addWidget(sidebar_);
    split_->addWidget(detail_);
    // Extra width goes to the detail area when the window grows; the sidebar starts at about 220
    // pixels and can't be dragged shut.
    split_->setStretchFactor(1, 1);
    split_->setSizes({220, 900});
    split_->setChildrenCollapsible(false);

    // The library pane: title and subtitle over the gallery and its inspector panel.
    auto* paneColumn = new QVBoxLayout(pane_);
    paneColumn->setContentsMargins(0, 0, 0, 0);
    paneColumn->setSpacing(0);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(14, 8, 14, 8);
    heading->setSpacing(10);
    title_->setObjectName("paneTitle");
    QFont big = title_->font();
    big.setPointSizeF(big.pointSizeF() * 1.35);
    big.setBold(true);
    title_->setFont(big);
    subtitle_->setObjectName("paneSubtitle");
    subtitle_->setForegroundRole(QPalette::PlaceholderText);
    heading->addWidget(title_);
    heading->addWidget(subtitle_, 0, Qt::AlignBottom);
    heading->addStretch();
    paneColumn->addLayout(heading);
    auto* paneRow = new QHBoxLayout;
    paneRow->setContentsMargins(0, 0, 0, 0);
    paneRow->setSpacing(0);
    paneColumn->addLayout(paneRow, 1);
    detail_->addWidget(pane_);
    // Both calls must come before buildToolbar(). They find the gallery's row as item 1 of the
    // pane's layout, below the title row, and the toolbar then goes in at index 0 and moves each
    // item down by one.
    setDetailContent(new GalleryView(gallery_, pane_));
    setInspectorPanel(new DesignInfoPanel(gallery_, pane_));

    buildToolbar();
    // One click can carry several requests, so each flag is tested by itself. Requests whose hook
    // is unset are dropped; unavailableRows() has those rows disabled.
    connect(sidebar_, &LibrarySidebarView::requested, this, [this](const SidebarRequests& requests) {
        if (requests.saveSearch)
            openSaveSmartFolderSheet();
        if (requests.spiralSample)
            setShowSample(true);
        if (requests.assetCollection && showAssetCollection)
            showAssetCollection();
        if (requests.showcase && openShowcase)
            openShowcase();
    });
    connect(strip_, &SessionStripView::guidedProjectRequested, this, [this] {
        if (startGuidedProject)
            startGuidedProject();
    });
    // Sends each library change to the parts it concerns. A batch conversion changes both its
    // sheet and the Convert button; a change of the view in front changes the page and then the
    // pane; the rest touches the pane only.
    connect(&library_, &LibraryModel::changed, this, [this](LibraryField field) {
        switch (field) {
        case LibraryField::showDuplicatesSheet:
            refreshDuplicatesSheet();
            break;
        case LibraryField::batchConversion:
            refreshBatchSheet();
            refreshPane();
            break;
        case LibraryField::showingLibrary:
        case LibraryField::detachedSessions:
            refreshDetail();
            refreshPane();
            break;
        default:
            refreshPane();
            break;
        }
    });
    // Opening, closing or switching sessions can change which page belongs in front without any
    // library field being reported.
    connect(&library_, &ShellLibrary::sessionsChanged, this, &MainWindow::refreshDetail);
    connect(&library_.documents(), &DocumentSessionStore::recoveryErrorChanged, this, [this] { refreshPane(); });
    refreshPane();
    refreshDetail();
    resize(1180, 760);
}

MainWindow::~MainWindow() = default;

// Makes the toolbar's controls and connects them to the library. It runs once, after the pane's
// layout has its title row and gallery row, because it inserts the bar above them and then looks
// up the title row by position.
void MainWindow::buildToolbar()
{
    // The library pane carries its toolbar: it goes away with the pane when a design is in front.
    auto* bar = new QToolBar("Library", pane_);
    toolbar_ = bar;
    static_cast<QVBoxLayout*>(pane_->layout())->insertWidget(0, bar);
    bar->setObjectName("libraryToolbar");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));

    search_ = new QLineEdit(bar);
    search_->setObjectName("librarySearch");
    search_->setPlaceholderText("Name, tag, or note");
    search_->setAccessibleName("Search");
    search_->setClearButtonEnabled(true);
    search_->setMinimumWidth(220);
    search_->setMaximumWidth(320);
    search_->addAction(symbolIcon("magnifyingglass"), QLineEdit::LeadingPosition);
    // textEdited reports typing only, not setText(), so refreshPane() can write the query's text
    // into the field without starting another query.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        auto query = library_.query();
        query.text = text.toStdString();
        library_.setQuery(query);
    });

    scanning_ = new QProgressBar(bar);
    scanning_->setObjectName("scanSpinner");
    // An empty range makes the bar a busy indicator without a percentage.
    scanning_->setRange(0, 0);
    scanning_->setTextVisible(false);
    scanning_->setFixedSize(40, 6);
    // The action is kept because a widget inside a toolbar is shown and hidden through its action,
    // not through the widget itself.
    scanningEntry_ = bar->addWidget(scanning_);

    filters_ = new QToolButton(bar);
    filters_->setObjectName("filtersButton");
    filters_->setText("Filters");
    filters_->setAccessibleName("Filters");
    filters_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(filters_, &QToolButton::clicked, this, &MainWindow::showFilters);
    bar->addWidget(filters_);

    sort_ = new QComboBox(bar);
    sort_->setObjectName("sortPicker");
    sort_->setAccessibleName("Sort");
    sort_->setToolTip("Sort");
    using Field = LibraryStore::SortField;
    const std::vector<std::pair<QString, Field>> sorts = {
        {"Date Added", Field::dateAdded}, {"Name", Field::name}, {"Rating", Field::rating}, {"Stitches", Field::stitchCount}};
    // Each item carries its sort field as a number, so the handler and refreshPane() go by that
    // value and the order of the list is free to change.
    for (const auto& [label, field] : sorts)
        sort_->addItem(label, static_cast<int>(field));
    // activated fires for a user's choice only, so the setCurrentIndex() in refreshPane() does not
    // come back here as a new sort order.
    connect(sort_, &QComboBox::activated, this, [this](int index) {
        library_.setSortField(static_cast<LibraryStore::SortField>(sort_->itemData(index).toInt()));
    });
    bar->addWidget(sort_);

    rescan_ = bar->addAction("Rescan", this, [this] { library_.rescan(); });
    rescan_->setObjectName("rescan");
    addFolder_ = bar->addAction("Add Folder…", this, [this] { library_.addFolder(); });
    addFolder_->setObjectName("addFolder");
    findDuplicates_ = bar->addAction("Find Duplicates", this,
                                     [this] { library_.setShowDuplicatesSheet(true); });
    findDuplicates_->setObjectName("findDuplicates");
    convert_ = bar->addAction("Convert Selected Designs…", this,
                              [this] { library_.startBatchConversion(); });
    convert_->setObjectName("convert");
    convert_->setToolTip("Convert the designs selected in the gallery to another machine format. Select one or more "
                         "designs first.");
    inspector_ = bar->addAction("Inspector");
    inspector_->setObjectName("toggleInspector");
    inspector_->setCheckable(true);
    inspector_->setChecked(true);
    // The panel and its divider are shown and hidden together. Both are looked up at the time of
    // the click, so a panel set later follows the button as well.
    connect(inspector_, &QAction::toggled, this, [this](bool shown) {
        if (inspectorPanel_)
            inspectorPanel_->setVisible(shown);
        if (inspectorDivider_)
            inspectorDivider_->setVisible(shown);
    });
    // The search field sits at the end of the pane's title row, where it always has room.
    auto* column = static_cast<QVBoxLayout*>(pane_->layout());
    // With the toolbar now at index 0, item 1 is the title row. Adding the field there also takes
    // it out of the toolbar it was created in.
    static_cast<QHBoxLayout*>(column->itemAt(1)->layout())->addWidget(search_);
    refreshIcons();
}

// Also called from changeEvent(), so each control is tested first: a palette change may come
// before buildToolbar() has made them. The filter symbol depends on the query as well, which is
// why refreshPane() sets that one again.
void MainWindow::refreshIcons()
{
    // Drawn icons take the text colour: they are drawn again for light and dark.
    const std::pair<QAction*, const char*> icons[] = {{rescan_, "arrow.clockwise"},
                                                      {addFolder_, "folder.badge.plus"},
                                                      {findDuplicates_, "doc.on.doc"},
                                                      {convert_, "arrow.triangle.2.circlepath"},
                                                      {inspector_, "sidebar.right"}};
    for (const auto& [action, symbol] : icons)
        if (action)
            action->setIcon(symbolIcon(symbol));
    if (filters_)
        filters_->setIcon(symbolIcon(FilterChoices::filtersSymbol(library_.query())));
}

void MainWindow::changeEvent(QEvent* event)
{
    GuardedWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshIcons();
}

// Puts a widget at the left of the row, with all the stretch, and takes over its ownership through
// setParent(). The earlier content leaves the layout at once but is deleted later, from the event
// loop, so a call that started inside it can still return.
void MainWindow::setDetailContent(QWidget* content)
{
    auto* row = static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(pane_->layout())->itemAt(1)->layout());
    if (paneContent_) {
        row->removeWidget(paneContent_);
        paneContent_->deleteLater();
    }
    paneContent_ = content;
    content->setParent(pane_);
    row->insertWidget(0, content, 1);
}

void MainWindow::setInspectorPanel(QWidget* panel)
{
    auto* row = static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(pane_->layout())->itemAt(1)->layout());
    if (inspectorPanel_) {
        row->removeWidget(inspectorPanel_);
        inspectorPanel_->deleteLater();
    }
    // The divider is made once and stays when panels are exchanged. It is added just before the
    // first panel, and later panels are appended after it, so it remains between content and
    // panel.
    if (!inspectorDivider_) {
        auto* line = new QFrame(pane_);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Plain);
        line->setForegroundRole(QPalette::Mid);
        inspectorDivider_ = line;
        row->addWidget(line);
    }
    inspectorPanel_ = panel;
    panel->setParent(pane_);
    panel->setFixedWidth(260);
    // A panel that brings its own object name keeps it; the default is only for a nameless one.
    panel->setObjectName(panel->objectName().isEmpty() ? "inspectorPanel" : panel->objectName());
    row->addWidget(panel);
    // During construction there is no Inspector button yet and the panel is shown; afterwards a
    // new panel takes over the button's present state.
    const bool shown = !inspector_ || inspector_->isChecked();
    panel->setVisible(shown);
    inspectorDivider_->setVisible(shown);
}

FilterPopover* MainWindow::filterPopover() const
{
    return popover_.data();
}

SaveSmartFolderSheet* MainWindow::saveSheet() const
{
    return saveSheet_.data();
}

// True only when no thumbnail is pending and no scan is running, since a scan can still bring
// designs that need one.
bool MainWindow::thumbnailsLoaded() const
{
    return !library_.thumbnailsPending() && !library_.isScanning();
}

QWidget* MainWindow::sidebarColumn() const
{
    return sidebar_;
}

// A design tab can exist without being shown: refreshDetail() keeps it in the stack while the
// library is in front.
bool MainWindow::showsDesignTab() const
{
    return designTab_ && detail_->currentWidget() == designTab_;
}

QWidget* MainWindow::currentDetail() const
{
    return detail_->currentWidget();
}

// Copies the library's state into the titles, the toolbar and the recovery message. It runs after
// nearly every library change, so it must be cheap to repeat, and it uses only setters that do not
// write back to the library.
void MainWindow::refreshPane()
{
    title_->setText(QString::fromStdString(libraryPaneTitle(library_)));
    subtitle_->setText(QString::fromStdString(libraryPaneSubtitle(library_)));
    // The text is set only when it differs, because setText() moves the cursor to the end and
    // would disturb someone typing in the middle of a word.
    const auto text = QString::fromStdString(library_.query().text);
    if (search_ && search_->text() != text)
        search_->setText(text);
    if (filters_)
        filters_->setIcon(symbolIcon(FilterChoices::filtersSymbol(library_.query())));
    if (sort_) {
        const int index = sort_->findData(static_cast<int>(library_.sortField()));
        // A sort field that the list does not offer leaves the present choice as it is.
        if (index >= 0)
            sort_->setCurrentIndex(index);
    }
    // While a design is in front the gallery's selection is out of sight, so converting it is not
    // offered.
    const bool designInFront = library_.focusedSession().has_value();
    if (scanningEntry_)
        scanningEntry_->setVisible(library_.isScanning() || library_.isLoading());
    if (rescan_)
        rescan_->setEnabled(!library_.isScanning() && !library_.roots().empty());
    if (findDuplicates_)
        findDuplicates_->setEnabled(library_.totalCount() > 0);
    if (convert_)
        convert_->setEnabled(!designInFront && library_.canStartBatchConversion());
    const auto& recovery = library_.documents().recoveryError();
    recoveryNotice_->setVisible(recovery.has_value());
    recoveryNotice_->setText(recovery ? QString::fromStdString(*recovery) : QString());
}

// Decides which page is in front. A focused session wins, then the sample if it is asked for, and
// otherwise the library pane. Pages are built when first needed and kept for reuse, and the
// sidebar and the guided project button are brought up to date at the end, whichever page was
// chosen.
void MainWindow::refreshDetail()
{
    const auto focused = library_.focusedSession();
    const auto active = library_.documents().activeSessionID();
    if (focused && active) {
        // The tab is built again only for another session or when there is none yet. Going from
        // session A to the library and back to A therefore finds the same widget, with whatever
        // view state it holds.
        if (designTabSession_ != active || !designTab_) {
            if (designTab_) {
                detail_->removeWidget(designTab_);
                // Deleted later, from the event loop, because the signal that led here may have
                // come from inside this very tab.
                designTab_->deleteLater();
            }
            // The application's factory comes first; without one the plain canvas of the session's
            // editor stands in.
            designTab_ = designTabFactory ? designTabFactory(*active, detail_) : canvasTab(focused->editor, settings_, detail_);
            designTabSession_ = active;
            detail_->addWidget(designTab_);
        }
        detail_->setCurrentWidget(designTab_);
    } else {
        // With the library in front the tab stays in the stack, hidden, as long as some session is
        // active and the tab's own session is still open. If A is closed while B is active, A's
        // tab goes. designTabSession_ is set and reset together with designTab_, so it has a value
        // here.
        if (designTab_ && (!active || !library_.documents().session(*designTabSession_))) {
            detail_->removeWidget(designTab_);
            designTab_->deleteLater();
            designTab_ = nullptr;
            designTabSession_.reset();
        }
        if (showSample_) {
            // The note stands in only until the application hands over its sample canvas (the
            // window first shows its detail column while it is being built).
            if (samplePage_ && sampleIsNote_ && sampleFactory) {
                detail_->removeWidget(samplePage_);
                samplePage_->deleteLater();
                samplePage_ = nullptr;
            }
            if (!samplePage_) {
                const bool satin = environment_.value("QUILLMARSH_SAMPLE") == std::optional<std::string>("satin");
                // The value "satin" asks the factory for the satin sample; any other value, or a
                // sample opened from the sidebar without the variable, passes false.
                samplePage_ = sampleFactory ? sampleFactory(satin, detail_) : nullptr;
                // A factory that returns nullptr counts as having none: the note is shown, and the
                // next refresh asks the factory again.
                sampleIsNote_ = !samplePage_;
                if (!samplePage_) {
                    auto* label = new QLabel("The sample canvas isn't available in this version.", detail_);
                    label->setAlignment(Qt::AlignCenter);
                    samplePage_ = label;
                }
                samplePage_->setObjectName("sampleCanvas");
                detail_->addWidget(samplePage_);
            }
            detail_->setCurrentWidget(samplePage_);
        } else {
            detail_->setCurrentWidget(pane_);
        }
    }
    // The sidebar gives way to the design in front.
    sidebar_->setVisible(!focused);
    sidebar_->setUnavailable(unavailableRows());
    // Offered disabled until the window can start a guided project.
    offerWhenAvailable(strip_->guidedProjectButton(), static_cast<bool>(startGuidedProject));
}

// Worked out from the hooks on each refresh, so a row becomes available at the first refresh after
// its hook is set. The sidebar compares the set with its own and rebuilds only on a difference.
std::set<SidebarRow::Kind> MainWindow::unavailableRows() const
{
    // Entries whose content this window cannot show yet are offered disabled, not silent.
    std::set<SidebarRow::Kind> rows;
    if (!showAssetCollection)
        rows.insert(SidebarRow::Kind::assetCollection);
    if (!openShowcase)
        rows.insert(SidebarRow::Kind::showcase);
    if (!sampleFactory)
        rows.insert(SidebarRow::Kind::spiralSample);
    return rows;
}

// An open design stays in front even when this is set: the sample page appears once no session is
// focused.
void MainWindow::setShowSample(bool show)
{
    showSample_ = show;
    refreshDetail();
}

// The popup is made on first use and kept. It is refreshed before it is measured, because its
// contents decide its size, and it is placed in screen coordinates with its top left corner at the
// button's lower left corner.
void MainWindow::showFilters()
{
    if (!popover_)
        popover_ = new FilterPopover(
            library_,
            [this] {
                // The popup is hidden before the sheet opens, since an open popup takes the mouse
                // and keyboard input that the sheet needs.
                if (popover_)
                    popover_->hide();
                openSaveSmartFolderSheet();
            },
            this);
    popover_->refresh();
    popover_->adjustSize();
    popover_->move(filters_->mapToGlobal(QPoint(0, filters_->height())));
    popover_->show();
}

void MainWindow::openSaveSmartFolderSheet()
{
    // One sheet at a time: a second request leaves the open one and its typed name alone. The
    // sheet is deleted when it closes and nothing here resets saveSheet_, so that member has to
    // become null by itself for the next request to work.
    if (saveSheet_)
        return;
    saveSheet_ = new SaveSmartFolderSheet([this](const std::string& name) { library_.saveSmartFolder(name); }, this);
    saveSheet_->setAttribute(Qt::WA_DeleteOnClose);
    saveSheet_->open();
}

// Makes the sheet match the library's flag. Setting the flag opens one and clearing it closes it,
// while a sheet closed by the user clears the flag through finished. When both already agree
// nothing happens, so repeated calls are harmless.
void MainWindow::refreshDuplicatesSheet()
{
    if (library_.showDuplicatesSheet() && !duplicatesSheet_) {
        auto* sheet = new DuplicateReviewView(gallery_, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        connect(sheet, &QDialog::finished, this, [this] { library_.setShowDuplicatesSheet(false); });
        duplicatesSheet_ = sheet;
        sheet->open();
    } else if (!library_.showDuplicatesSheet() && duplicatesSheet_) {
        duplicatesSheet_->close();
    }
}

// The same pattern as the duplicates sheet, but the sign is the conversion model itself: present
// means open, null means close. Closing the sheet ends the conversion in the library.
void MainWindow::refreshBatchSheet()
{
    auto* model = library_.batchConversion();
    if (model && !batchSheet_) {
        // Starts from default services and fills in two: the library's dialogs and this window's
        // settings.
        auto services = ExportServices{};
        services.dialogs = library_.exportServices().dialogs;
        services.settings = settings_;
        auto* sheet = new BatchConversionSheet(*model, services, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        connect(sheet, &QDialog::finished, this, [this] { library_.endBatchConversion(); });
        batchSheet_ = sheet;
        sheet->open();
    } else if (!model && batchSheet_) {
        batchSheet_->close();
    }
}

void MainWindow::openIncoming(const std::vector<std::filesystem::path>& urls)
{
    library_.openURLs(urls);
}

// Runs each time the window is shown, but what follows the startedUp_ test happens only the first
// time.
void MainWindow::showEvent(QShowEvent* event)
{
    GuardedWindow::showEvent(event);
    // The hooks the application set after building the window (the sample canvas, the
    // showcase) take effect.
    refreshDetail();
    if (startedUp_)
        return;
    // Set before the start-up begins, so that being hidden and shown again while it runs does not
    // start it twice.
    startedUp_ = true;
    // The library's start-up runs once (the model gives it away); automation only after it.
    QPointer<MainWindow> self(this);
    // The start-up may end after the window is gone; self is then null and the automation is left
    // out. The hook is read at that moment, so it can still be set while the start-up runs.
    library_.runStartup()->whenFinished(this, [self] {
        if (self && self->startAutomation)
            self->startAutomation();
    });
}

// Only drags that carry URLs are accepted. Qt delivers the drop only to a widget that accepted the
// drag, so dropEvent() depends on this answer.
void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Passes an editor only if the design tab is really in front; over the library or the sample it is
// null. Files to be opened come back through the callback and go to the library by openIncoming().
void MainWindow::dropEvent(QDropEvent* event)
{
    // One route for every drop: artwork goes to the design tab in front, as on a design window.
    const auto focused = showsDesignTab() ? library_.focusedSession() : std::nullopt;
    answerDesignDrop(*event, focused ? focused->editor : nullptr, this,
                     [this](const auto& items) { openIncoming(items); });
}

} // namespace qm

#include "moc_MainWindow.cpp"
