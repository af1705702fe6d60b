/*
 * Shows the open map's spawn points at once and its shape when a detached thread has read it.
 * ShowMap stops the reading in progress, hands new markers to the canvas and starts the next
 * reading; its result comes back through Handover as a queued call to ReadingDone, which drops it
 * when the window has moved on. The selection lives in the main window's lists: clicks on the
 * canvas change a list's selection model, and the list's signal then brings the canvas up to date.
 * Placement is worked out in frame rectangles by free functions, on the first show, and remembered
 * relative to the main window on closing.
 */
#include "ui/overview/MapOverview.h"

#include "ui/mainwindow/SpawnEditGroup.h"
#include "ui/mainwindow/UserPrefs.h"
#include "ui/platform/Accessibility.h"
#include "ui/platform/FilePaths.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <thread>

namespace tambrix::ui {
namespace {

/// The narrowest the overview is made to fit beside the main window rather than over it.
constexpr int LeastBesideWidth = 360;

// Decodes the bytes as UTF-8; it puts no quotation marks round them.
QString Quoted(const std::string& name) {
    return QString::fromUtf8(QByteArray::fromStdString(name));
}

} // namespace

// Owned jointly by the window and the reading threads, so the mutex still exists for a thread that
// ends after the window.
struct MapOverview::Handover {
    std::mutex Mutex;
    MapOverview* Receiver = nullptr; ///< cleared, under the mutex, as the window goes
};

namespace {

/// The count behind ReadingsRunning. Never freed: a reading may end after the program's own
/// objects are gone, as the program ends.
std::atomic<int>& RunningReadings() {
    static auto* running = new std::atomic<int>(0);
    return *running;
}

/// `read`, with whatever it throws turned into a failure: nothing of the reading may end the
/// program.
core::Result<readers::GeometryReading> ReadGuarded(const GeometryReader& read,
                                                   const std::filesystem::path& path,
                                                   readers::MapKind kind, std::stop_token stop) {
    // An exception leaving a thread's function would terminate the program. bad_alloc derives from
    // std::exception, so its handler has to stand first to give its own message.
    try {
        return read(path, kind, std::move(stop));
    } catch (const std::bad_alloc&) {
        return core::Error{"there is not enough memory to read it"};
    } catch (const std::exception& error) {
        return core::Error{error.what()};
    } catch (...) {
        return core::Error{"its reading failed"};
    }
}

} // namespace

MapOverview::MapOverview(const core::MapState& state, SpawnEditGroup& weapons,
                         SpawnEditGroup& items, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Window), m_state(state), m_weapons(weapons), m_items(items),
      m_mainWindow(mainWindow), m_handover(std::make_shared<Handover>()) {
    // Needs no lock: no thread knows the handover yet.
    m_handover->Receiver = this;
    setObjectName(QStringLiteral("frmOverview"));
    setWindowTitle(QStringLiteral("Map Overview"));
    SetAccessibleRole(*this, QAccessible::Window); // a window of its own, not a part of one
    // An overview left open must not keep the program running once the main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lblOverviewNote"));
    m_note->setWordWrap(true);
    m_note->setContentsMargins(6, 3, 6, 3);
    m_note->hide();
    layout->addWidget(m_note);
    m_canvas = new OverviewCanvas(this);
    layout->addWidget(m_canvas, 1);
    // A child of the canvas outside any layout, so it floats over the picture's corner; ShowMap
    // has to size it by hand whenever its text changes.
    m_noPosition = new QLabel(m_canvas);
    m_noPosition->setObjectName(QStringLiteral("lblNoPosition"));
    m_noPosition->setAutoFillBackground(true);
    m_noPosition->setContentsMargins(4, 2, 4, 2);
    m_noPosition->move(6, 6);
    m_noPosition->hide();
    m_colouring = std::make_unique<OverviewColouring>(
        m_state, *m_canvas, [this](const LegendEntry& entry) { SelectLegendEntry(entry); });
    resize(640, 480);

    // Looked up on each call, so a changed name shows without new markers. A marker may point at a
    // row the table no longer uses, hence the check; a negative row would turn into a huge
    // unsigned number and fail it too.
    m_canvas->NameOf = [this](const OverviewCanvas::Marker& marker) {
        const std::vector<core::SpawnSlot>& table = m_state.Table(marker.Kind);
        const auto row = static_cast<std::size_t>(marker.Row);
        return row < m_state.SpawnCount(marker.Kind) ? Quoted(table[row].UniqueName) : QString();
    };
    m_canvas->MarkerClicked = [this](const OverviewCanvas::Marker& marker,
                                     Qt::KeyboardModifiers modifiers) {
        SelectFromMarker(marker, modifiers);
    };
    m_canvas->BandSelected = [this](const std::vector<OverviewCanvas::Marker>& markers,
                                    Qt::KeyboardModifiers modifiers) {
        SelectMarkers(markers, modifiers);
    };
    m_canvas->ClusterClicked = [this](const std::vector<OverviewCanvas::Marker>& markers,
                                      Qt::KeyboardModifiers modifiers) {
        SelectMarkers(markers, modifiers);
    };
    // The one path by which selections reach the canvas, whether made in the list or by a marker.
    // The marks follow even while the window is hidden; the view moves only when it can be seen.
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        connect(Group(kind).List, &QListWidget::itemSelectionChanged, this, [this, kind] {
            UpdateSelection(kind);
            if (isVisible()) {
                m_canvas->BringIntoView(kind);
            }
        });
    }
}

// Taking the mutex waits for a thread that is just posting its result. It is released at the end
// of this body, before the member holding the handover is destroyed.
MapOverview::~MapOverview() {
    StopReading();
    // A reading that ends from now on hands its result to no one.
    const std::lock_guard lock(m_handover->Mutex);
    m_handover->Receiver = nullptr;
}

int MapOverview::ReadingsRunning() {
    return RunningReadings().load();
}

void MapOverview::StopReading() {
    // A stop source cannot be reset once asked to stop, so a fresh one takes its place for the
    // next reading. The old thread's token still sees the request. With no reading running this
    // does nothing harmful.
    m_stop.request_stop();
    m_stop = std::stop_source();
}

void MapOverview::ShowMap() {
    StopReading();
    setWindowTitle(QStringLiteral("Map Overview - ") +
                   QFileInfo(PathToQt(m_state.MapPath)).fileName());
    // The canvas is given a pointer into m_geometry, so the two have to be cleared together.
    m_geometry.reset();
    m_canvas->SetGeometry(nullptr);
    m_readError.clear();
    m_changed = false;
    m_geometryDone = false;

    const readers::SpawnPositions positions = readers::SpawnPositionsOf(m_state);
    std::vector<OverviewCanvas::Marker> markers;
    m_withoutPosition = 0;
    // A marker's row is its index in the spawn table, which the lists share, so rows without a
    // position are skipped but still counted: of three rows with the middle one lacking a
    // position, the markers get rows 0 and 2 and m_withoutPosition becomes 1.
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        const auto& table = kind == core::WeaponKind ? positions.Weapons : positions.Items;
        for (std::size_t row = 0; row < table.size(); ++row) {
            if (table[row]) {
                markers.push_back(
                    {kind, static_cast<int>(row), QPointF(table[row]->X, table[row]->Y)});
            } else {
                ++m_withoutPosition;
            }
        }
        // No signal comes from a list whose selection stands already, so it is fetched here.
        UpdateSelection(kind);
    }
    m_canvas->SetMarkers(std::move(markers));
    m_colouring->Update();
    m_noPosition->setText(QString::number(m_withoutPosition) +
                          QStringLiteral(" without a position"));
    m_noPosition->adjustSize();
    m_noPosition->setVisible(m_withoutPosition > 0);
    // Fits to what is known so far; ReadingDone fits again once the shape is there, unless the
    // user has moved the view.
    m_canvas->Fit();
    StartReading();
    // Comes after StartReading, which settles m_geometryDone: with no map open the note must not
    // say that a reading is under way.
    ShowNote();
}

void MapOverview::StartReading() {
    // Counted even when no reading starts, so that a result already queued for the former map is
    // recognised as late.
    ++m_generation;
    if (!m_state.IsMapOpen() || !m_state.MapReader) {
        m_geometryDone = true;
        return;
    }
    // Raised before the thread exists, so that ReadingsRunning cannot miss a reading that has yet
    // to begin.
    RunningReadings().fetch_add(1);
    // The thread holds nothing of this window but the handover, and copies of what it reads.
    std::thread([handover = m_handover,
                 read = m_readGeometry ? m_readGeometry
                                       : GeometryReader(&readers::ReadMapGeometryFile),
                 path = m_state.MapPath, kind = *m_state.MapReader, stop = m_stop.get_token(),
                 generation = m_generation, revision = m_state.Revision] {
        auto result = std::make_shared<core::Result<readers::GeometryReading>>(
            ReadGuarded(read, path, kind, stop));
        {
            // Held over both the check and the posting, so the window cannot be destroyed between
            // them. A call still queued when the window goes is discarded by Qt with its receiver.
            const std::lock_guard lock(handover->Mutex);
            if (MapOverview* receiver = handover->Receiver; receiver != nullptr) {
                // Queued, so ReadingDone runs on the window's own thread, where widgets may be
                // touched.
                QMetaObject::invokeMethod(
                    receiver,
                    [receiver, generation, revision, result] {
                        receiver->ReadingDone(generation, revision, std::move(*result));
                    },
                    Qt::QueuedConnection);
            }
        }
        // Gives up this thread's share of the result before the count falls. If no window took the
        // result, its memory is freed here and not after the reading has been reported as ended.
        result.reset();
        RunningReadings().fetch_sub(1);
    }).detach();
}

void MapOverview::ReadingDone(std::uint64_t generation, std::uint64_t revision,
                              core::Result<readers::GeometryReading> reading) {
    // If ShowMap runs twice, the readings carry 1 and 2; when the first one's result arrives,
    // m_generation is 2 and it is dropped without touching m_geometryDone, which belongs to the
    // second.
    if (generation != m_generation) {
        return; // a late result of a reading this window has moved on from
    }
    m_geometryDone = true;
    if (revision != m_state.Revision) {
        return; // another map is open by now; its own reading follows
    }
    if (!reading) {
        // A reading that was told to stop is no failure to report to the user.
        if (!readers::IsCancelled(reading.error())) {
            const std::string& message = reading.error().message;
            m_readError = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
        }
    } else {
        // The callback is optional and is asked only when the direct comparison finds a
        // difference; its yes overrules that difference.
        m_changed = !readers::HoldsTheOpenMap(reading.value(), m_state) &&
                    !(m_fileHoldsReading && m_fileHoldsReading());
        m_geometry = std::move(reading.value().Geometry);
        m_geometry->ChangedSinceOpened = m_changed;
        m_canvas->SetGeometry(&*m_geometry);
        if (!m_canvas->Moved()) {
            m_canvas->Fit();
        }
    }
    ShowNote();
}

// Builds the note afresh from the members, so it can be called after any change to them. Several
// lines may stand together, and the label takes no room when there are none.
void MapOverview::ShowNote() {
    QStringList lines;
    if (!m_geometryDone) {
        lines << QStringLiteral("Reading the shape of the map...");
    }
    if (!m_readError.isEmpty()) {
        lines << QStringLiteral("The shape of the map cannot be shown: ") + m_readError;
    }
    if (m_changed) {
        lines << QStringLiteral("The map file has changed since it was opened: the shape is that "
                                "of the file now, the spawn points those of the map opened. "
                                "Open it again to see both as they are now.");
    }
    if (m_geometry) {
        if (!m_geometry->EntitiesOnlyReason.empty()) {
            lines << QStringLiteral("Only the entities are shown: ") +
                         QString::fromStdString(m_geometry->EntitiesOnlyReason) +
                         QStringLiteral(".");
        }
        const std::uint64_t skipped = m_geometry->Skipped.Total();
        if (skipped > 0) {
            lines << QString::number(skipped) +
                         QStringLiteral(" damaged parts of the map were left out.");
        }
    }
    m_note->setText(lines.join(QLatin1Char('\n')));
    m_note->setVisible(!lines.isEmpty());
}

// Markers keep their places: positions are read in ShowMap alone.
void MapOverview::ValuesChanged() {
    m_colouring->Update();
}

// An entry that no spawn point uses any more gives no positions, and the selection then stays as
// it is.
void MapOverview::SelectLegendEntry(const LegendEntry& entry) {
    const std::vector<std::uint32_t> positions = PositionsOf(m_state, entry);
    if (!positions.empty()) {
        Group(entry.Kind).ShowEntries(positions);
    }
}

void MapOverview::UpdateSelection(core::SpawnKind kind) {
    const std::vector<int> rows = Group(kind).SelectedRows();
    m_canvas->SetSelected(kind, rows);
}

namespace {

/// The rows as ranges of the list's model, for one selection call.
QItemSelection RowsSelection(QListWidget& list, std::vector<int> rows) {
    // Sorted and without duplicates, neighbouring rows join into runs: 5, 3, 4, 9, 4 becomes 3, 4,
    // 5, 9 and gives the ranges 3 to 5 and 9 to 9. A duplicate left in would break a run in two.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QItemSelection selection;
    std::size_t i = 0;
    while (i < rows.size()) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
            ++j;
        }
        selection.select(list.model()->index(rows[i], 0), list.model()->index(rows[j], 0));
        i = j + 1;
    }
    return selection;
}

} // namespace

void MapOverview::SelectFromMarker(const OverviewCanvas::Marker& marker,
                                   Qt::KeyboardModifiers modifiers) {
    QListWidget& list = *Group(marker.Kind).List;
    // The list may have become shorter since the markers were made.
    if (marker.Row >= list.count()) {
        return;
    }
    const QModelIndex index = list.model()->index(marker.Row, 0);
    QItemSelectionModel& model = *list.selectionModel();
    // Ctrl is tested first, so with Ctrl and Shift together the row toggles. The current row moves
    // with NoUpdate, which leaves the change of selection to the select call after it.
    if (modifiers & Qt::ControlModifier) {
        model.setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        model.select(index, QItemSelectionModel::Toggle);
    } else if (modifiers & Qt::ShiftModifier) {
        model.setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        model.select(index, QItemSelectionModel::Select);
    } else {
        model.setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    list.scrollToItem(list.item(marker.Row));
}

void MapOverview::SelectMarkers(const std::vector<OverviewCanvas::Marker>& markers,
                                Qt::KeyboardModifiers modifiers) {
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        std::vector<int> rows;
        for (const OverviewCanvas::Marker& marker : markers) {
            if (marker.Kind == kind && marker.Row < Group(kind).List->count()) {
                rows.push_back(marker.Row);
            }
        }
        if (rows.empty()) {
            continue; // this list keeps its own selection
        }
        QListWidget& list = *Group(kind).List;
        const bool add = (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
        // The topmost of the rows becomes the current one and is scrolled to, whatever order the
        // markers came in.
        const int first = *std::min_element(rows.begin(), rows.end());
        list.selectionModel()->setCurrentIndex(list.model()->index(first, 0),
                                               QItemSelectionModel::NoUpdate);
        // One call for all the rows, so that the list does not signal a change for each of them.
        list.selectionModel()->select(RowsSelection(list, rows),
                                      add ? QItemSelectionModel::Select
                                          : QItemSelectionModel::ClearAndSelect);
        list.scrollToItem(list.item(first));
    }
}

QRect FrameBeside(const QRect& main, const QRect& lists, QSize size, int least, const QRect& area) {
    // Cutting the size to the area first keeps the lower limit of the clamp below from exceeding
    // the upper one.
    size = size.boundedTo(area.size());
    const int top = std::clamp(main.top(), area.top(), area.bottom() - size.height() + 1);
    // A window narrower than `least` needs no more room than its own width.
    const int fits = std::min(size.width(), least);
    // QRect's right and bottom are the last pixels inside, hence the ones added further down. With
    // the area ending at 1919 and the main window at 1299, 620 pixels are free, and an 800 wide
    // window opens at 1300, 620 wide.
    const int rightRoom = area.right() - main.right();
    const int leftRoom = main.left() - area.left();
    if (rightRoom >= fits) {
        return QRect(main.right() + 1, top, std::min(size.width(), rightRoom), size.height());
    }
    if (leftRoom >= fits) {
        const int width = std::min(size.width(), leftRoom);
        return QRect(main.left() - width, top, width, size.height());
    }
    const int left = area.right() - size.width() + 1;
    const int below = area.bottom() - lists.bottom();
    const int above = lists.top() - area.top();
    if (below >= above) {
        return QRect(left, lists.bottom() + 1, size.width(), std::min(size.height(), below));
    }
    const int height = std::min(size.height(), above);
    return QRect(left, lists.top() - height, size.width(), height);
}

QRect OverviewFrame(const QRect& main, const QRect& lists, const QRect& remembered, QSize size,
                    int least, const QRect& area) {
    if (!remembered.isEmpty()) {
        // The remembered corner is an offset, so the overview follows a main window that has
        // moved. With main at 200 and an offset of 1210 the left edge is 1410; for a width of 640
        // in an area ending at 1919 it is pulled back to 1280.
        QRect frame(main.topLeft() + remembered.topLeft(),
                    remembered.size().boundedTo(area.size()));
        frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
        frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
        if (!frame.intersects(lists)) {
            return frame;
        }
        // The place is given up, but the size the user chose is kept.
        size = frame.size();
    }
    return FrameBeside(main, lists, size, least, area);
}

QMargins MapOverview::FrameMargins() const {
    const QWidget& framed =
        isVisible() || m_mainWindow == nullptr ? static_cast<const QWidget&>(*this) : *m_mainWindow;
    // frameGeometry includes the title bar and borders and geometry does not, so the gaps between
    // their edges are the frame's thickness on each side.
    const QRect frame = framed.frameGeometry();
    const QRect inside = framed.geometry();
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                    frame.right() - inside.right(), frame.bottom() - inside.bottom());
}

void MapOverview::PlaceBesideMainWindow() {
    if (m_mainWindow == nullptr) {
        return;
    }
    // Before it is first shown this window has no frame yet: it gets the main window's, so that
    // placing its inside by the main window's frame lines the two title bars up.
    const QMargins margins = FrameMargins();
    const QRect mainFrame = m_mainWindow->frameGeometry();
    QRect lists;
    // The rectangle round both lists in screen coordinates, the same as those of the frames it is
    // compared with.
    for (const SpawnEditGroup* group : {&m_weapons, &m_items}) {
        lists |= QRect(group->ListFrame->mapToGlobal(QPoint(0, 0)), group->ListFrame->size());
    }
    QRect remembered = OverviewPlace();
    // The stored size is that of the inside, so the margins turn it into a frame's. An empty place
    // must stay empty, or growing it would make it look remembered.
    if (!remembered.isEmpty()) {
        remembered.setSize(remembered.size().grownBy(margins));
    }
    // With no screen to ask, an area of 1048576 pixels each way stands in, large enough not to
    // limit the placing.
    const QScreen* screen = m_mainWindow->screen();
    const QRect area = screen != nullptr ? screen->availableGeometry()
                                         : QRect(mainFrame.topLeft(), QSize(1 << 20, 1 << 20));
    const QRect frame = OverviewFrame(mainFrame, lists, remembered, size().grownBy(margins),
                                      LeastBesideWidth + margins.left() + margins.right(), area);
    // setGeometry takes the inside of a window, so the frame comes off again.
    setGeometry(frame.marginsRemoved(margins));
}

void MapOverview::RememberPlace() {
    // Before the first showing there is no place worth keeping, and storing one would overwrite
    // the last.
    if (m_mainWindow == nullptr || !m_placed) {
        return;
    }
    // The offset runs from frame to frame while the size is the inside's; PlaceBesideMainWindow
    // relies on this mix when it reads the place back.
    const QPoint from = frameGeometry().topLeft() - m_mainWindow->frameGeometry().topLeft();
    RememberOverviewPlace(QRect(from, size()));
}

void MapOverview::showEvent(QShowEvent* event) {
    // Done once for each window object, so hiding and showing it again leaves it where the user
    // put it.
    if (!m_placed) {
        PlaceBesideMainWindow();
        m_placed = true;
    }
    QWidget::showEvent(event);
}

void MapOverview::closeEvent(QCloseEvent* event) {
    // Taken while the window still stands on the screen.
    RememberPlace();
    QWidget::closeEvent(event);
}

} // namespace tambrix::ui
