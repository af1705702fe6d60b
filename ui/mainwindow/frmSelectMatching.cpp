#include "ui/mainwindow/frmSelectMatching.h"

#include "core/CodePage.h"
#include "core/NamePattern.h"
#include "ui/mainwindow/SpawnEditGroup.h"
#include "ui/platform/Accessibility.h"
#include "ui/widgets/SpawnList.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>
#include <optional>

namespace tambrix::ui {

namespace {

/// A line edit that can say a short note in grey at its right end, beside the text typed, which
/// stays as it is. The note goes as soon as the text is edited.
class NoteField final : public QLineEdit {
public:
    explicit NoteField(QWidget* parent) : QLineEdit(parent) {
        connect(this, &QLineEdit::textEdited, this, [this] { SetNote(QString()); });
    }

    QString Note() const { return m_note; }

    void SetNote(const QString& note) {
        if (note == m_note) {
            return;
        }
        m_note = note;
        // The text typed stops short of the note.
        const int room = note.isEmpty() ? 0 : fontMetrics().horizontalAdvance(note) + NoteGap * 2;
        setTextMargins(0, 0, room, 0);
        setAccessibleDescription(note);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QLineEdit::paintEvent(event);
        if (m_note.isEmpty()) {
            return;
        }
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        const QRect inside = contentsRect().adjusted(NoteGap, 0, -NoteGap, 0);
        painter.drawText(inside, Qt::AlignRight | Qt::AlignVCenter, m_note);
    }

private:
    static constexpr int NoteGap = 6;
    QString m_note;
};

} // namespace

QRect SelectMatchingFrame(const QRect& main, const QRect& lists, const QRect& overview, QSize size,
                          const QRect& area) {
    size = size.boundedTo(area.size());
    const int width = size.width();
    const int height = size.height();
    const auto clear = [&](const QRect& frame) {
        return area.contains(frame) && !frame.intersects(lists) &&
               (overview.isEmpty() || !frame.intersects(overview));
    };
    const int alignedLeft = std::clamp(main.left(), area.left(), area.right() - width + 1);
    // A row at `top`: below the main window's left edge, else slid just beside the overview.
    const auto inRow = [&](int top) -> std::optional<QRect> {
        for (const int left : {alignedLeft, overview.left() - width, overview.right() + 1}) {
            const QRect frame(left, top, width, height);
            if (clear(frame)) {
                return frame;
            }
            if (overview.isEmpty()) {
                break;
            }
        }
        return std::nullopt;
    };
    const int bottomAligned =
        std::clamp(main.bottom() - height + 1, area.top(), area.bottom() - height + 1);
    if (auto below = inRow(main.bottom() + 1)) {
        return *below;
    }
    if (auto above = inRow(main.top() - height)) {
        return *above;
    }
    for (const int left : {main.left() - width, main.right() + 1}) {
        if (const QRect beside(left, bottomAligned, width, height); clear(beside)) {
            return beside;
        }
    }
    // Over the editing groups, below the lists: they are not needed while a name is typed.
    if (auto over = inRow(std::min(lists.bottom() + 1, area.bottom() - height + 1))) {
        return *over;
    }
    return QRect(alignedLeft, std::clamp(main.bottom() + 1, area.top(), area.bottom() - height + 1),
                 width, height);
}

frmSelectMatching::frmSelectMatching(SpawnEditGroup& weapons, SpawnEditGroup& items,
                                     QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), m_weapons(weapons), m_items(items), m_mainWindow(mainWindow),
      m_field(new NoteField(this)) {
    setObjectName(QStringLiteral("frmSelectMatching"));
    setWindowTitle(QStringLiteral("Select Matching"));
    setAccessibleName(QStringLiteral("Select Matching"));
    SetAccessibleRole(*this, QAccessible::Window); // a window of its own, not a part of one
    m_field->setObjectName(QStringLiteral("txtPattern"));
    m_field->setAccessibleName(QStringLiteral("Select spawn points matching"));
    m_field->setPlaceholderText(QStringLiteral("Name, or a pattern with * and ?"));
    m_field->setToolTip(QStringLiteral(
        "Selects, in both lists, every spawn point whose name holds this text, A to Z in any "
        "letter case. With * (any run of characters) or ? (one character) the whole name must "
        "match."));
    m_field->setClearButtonEnabled(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_field);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { SelectMatches(); });

    auto* escape = new QAction(this);
    escape->setObjectName(QStringLiteral("actCloseSelectMatching"));
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QAction::triggered, this, &QWidget::close);
    addAction(escape);
}

void frmSelectMatching::Open(const QRect& overview) {
    m_overview = overview;
    ShowNote(QString());
    if (m_mainWindow != nullptr) {
        // As wide as the main window, so that it reads as a strip below it.
        resize(m_mainWindow->width(), sizeHint().height());
    }
    Place(overview);
    show();
    raise();
    activateWindow();
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->selectAll();
    // Once shown the window has a frame of its own, which may differ from the main window's.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) {
            Place(m_overview);
        }
    });
}

void frmSelectMatching::Place(const QRect& overview) {
    if (m_mainWindow == nullptr) {
        return;
    }
    // Until the window manager has framed this window, it takes the main window's margins.
    const bool framed = isVisible() && frameGeometry() != geometry();
    const QWidget& model = framed ? static_cast<const QWidget&>(*this) : *m_mainWindow;
    const QRect outer = model.frameGeometry();
    const QRect inner = model.geometry();
    const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const QRect mainFrame = m_mainWindow->frameGeometry();
    QRect lists;
    for (const SpawnEditGroup* group : {&m_weapons, &m_items}) {
        lists |= QRect(group->ListFrame->mapToGlobal(QPoint(0, 0)), group->ListFrame->size());
    }
    const QScreen* screen = m_mainWindow->screen();
    const QRect area = screen != nullptr ? screen->availableGeometry()
                                         : QRect(mainFrame.topLeft(), QSize(1 << 20, 1 << 20));
    const QRect frame =
        SelectMatchingFrame(mainFrame, lists, overview, size().grownBy(margins), area);
    const QRect inside = frame.marginsRemoved(margins);
    if (inside != geometry()) {
        setGeometry(inside);
    }
}

QString frmSelectMatching::Note() const {
    return static_cast<const NoteField*>(m_field)->Note();
}

void frmSelectMatching::ShowNote(const QString& note) {
    static_cast<NoteField*>(m_field)->SetNote(note);
}

bool frmSelectMatching::SelectMatches() {
    const QString text = m_field->text();
    if (text.isEmpty()) {
        return false;
    }
    // Names are the map's Windows-1252 bytes; a character that code page lacks is in none.
    bool lossless = true;
    const std::string bytes =
        core::Utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                static_cast<std::size_t>(text.size())),
                            &lossless);
    const std::array<SpawnEditGroup*, 2> groups = {&m_weapons, &m_items};
    std::array<std::vector<std::uint32_t>, 2> matches;
    if (lossless) {
        const core::NamePattern pattern(bytes);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            matches[i] = core::MatchingPositions(
                pattern, groups[i]->Table(),
                static_cast<std::size_t>(
                    std::max(0, std::min(groups[i]->Count(), groups[i]->List->count()))));
        }
    }
    if (matches[0].empty() && matches[1].empty()) {
        ShowNote(QStringLiteral("No spawn point matches"));
        return false;
    }
    // A list without a match keeps its own selection, as a band drawn in the overview leaves it.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!matches[i].empty()) {
            groups[i]->ShowEntries(matches[i]);
        }
    }
    if (Selected) {
        Selected();
    }
    close();
    SpawnList* first = matches[0].empty() ? m_items.List : m_weapons.List;
    if (m_mainWindow != nullptr) {
        m_mainWindow->activateWindow();
    }
    first->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace tambrix::ui
