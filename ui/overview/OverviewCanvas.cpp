#include "ui/overview/OverviewCanvas.h"

#include "ui/overview/OverviewOverlay.h"
#include "ui/platform/Accessibility.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tambrix::ui {
namespace {

// Colours told apart also by colour-blind users (blue and orange), and shapes on top: weapons
// are triangles, items circles.
const QColor WeaponColour(213, 94, 0);
const QColor ItemColour(0, 114, 178);
const QColor SelectedFill(240, 228, 66);
const QColor EntityColour(150, 150, 150);
constexpr QRgb EdgeColour = qRgb(96, 96, 96);
constexpr QRgb Background = qRgb(250, 250, 247);
constexpr double MarkerRadiusPixels = 6;
constexpr double SelectedRadiusPixels = 9;

} // namespace

OverviewCanvas::OverviewCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picOverview"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(200, 150);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_band = new QRubberBand(QRubberBand::Rectangle, this);
    m_band->setObjectName(QStringLiteral("bandOverview"));
    SetAccessibleRole(*this, QAccessible::Canvas);
    setAccessibleName(QStringLiteral("Map picture"));
    setAccessibleDescription(QStringLiteral("The spawn points on the map seen from above. The "
                                            "arrow keys move the view, plus and minus zoom, Home "
                                            "shows the whole map."));
    m_band->setAccessibleName(QStringLiteral("Selection rectangle"));
}

void OverviewCanvas::SetMarkers(std::vector<Marker> markers) {
    m_markers = std::move(markers);
    update();
}

void OverviewCanvas::SetSelected(core::SpawnKind kind, std::vector<int> rows) {
    m_selected[kind] = std::move(rows);
    update();
}

bool OverviewCanvas::IsSelected(const Marker& marker) const {
    const std::vector<int>& rows = m_selected[marker.Kind];
    return std::binary_search(rows.begin(), rows.end(), marker.Row);
}

void OverviewCanvas::SetView(const OverviewView& view) {
    m_view = view;
    update();
}

QRectF OverviewCanvas::Bounds() const {
    readers::Extent2 extent;
    if (m_geometry != nullptr) {
        extent.Add(m_geometry->Extent);
    }
    for (const Marker& marker : m_markers) {
        extent.Add(readers::Point2{static_cast<float>(marker.Map.x()),
                                   static_cast<float>(marker.Map.y())});
    }
    if (extent.Empty) {
        return {};
    }
    return QRectF(QPointF(extent.MinX, extent.MinY), QPointF(extent.MaxX, extent.MaxY));
}

QRectF NameTextBox(const QFontMetricsF& metrics, const QString& name) {
    const QRectF ink = metrics.tightBoundingRect(name);
    const double left = std::floor(std::min(0.0, ink.left()));
    const double right = std::ceil(std::max(metrics.horizontalAdvance(name), ink.right()));
    const double top = std::floor(std::min(-metrics.ascent(), ink.top()));
    const double bottom = std::ceil(std::max(metrics.descent(), ink.bottom()));
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF NameBox(QPointF at, double radius, QSizeF text, QSize picture) {
    constexpr double gap = 3;
    double left = at.x() + radius + gap;
    if (left + text.width() > picture.width()) {
        left = std::max(0.0, at.x() - radius - gap - text.width());
    }
    const double top = std::clamp(at.y() - text.height() / 2, 0.0,
                                  std::max(0.0, picture.height() - text.height()));
    return {QPointF(left, top), text};
}

void OverviewCanvas::Fit() {
    m_view = FittedView(Bounds(), size());
    m_moved = false;
    update();
}

double OverviewCanvas::MarkerRadius(const Marker& marker) const {
    return IsSelected(marker) ? SelectedRadiusPixels : MarkerRadiusPixels;
}

std::vector<const OverviewCanvas::Marker*> OverviewCanvas::DrawOrder() const {
    // Items, then weapons, then the selected ones of both on top.
    std::vector<const Marker*> order;
    order.reserve(m_markers.size());
    for (const bool selected : {false, true}) {
        for (const core::SpawnKind kind : {core::ItemKind, core::WeaponKind}) {
            for (const Marker& marker : m_markers) {
                if (marker.Kind == kind && IsSelected(marker) == selected) {
                    order.push_back(&marker);
                }
            }
        }
    }
    return order;
}

std::optional<OverviewCanvas::Marker> OverviewCanvas::MarkerAt(QPointF point) const {
    const std::vector<const Marker*> order = DrawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const QPointF centre = ScreenOf(**it);
        const double r = MarkerRadius(**it) + 1;
        const QPointF d = point - centre;
        if (d.x() * d.x() + d.y() * d.y() <= r * r) {
            return **it;
        }
    }
    return std::nullopt;
}

std::vector<OverviewCanvas::Marker> OverviewCanvas::MarkersIn(const QRectF& rect) const {
    std::vector<Marker> inside;
    for (const Marker& marker : m_markers) {
        if (rect.contains(ScreenOf(marker))) {
            inside.push_back(marker);
        }
    }
    return inside;
}

QString OverviewCanvas::NamesAt(QPointF point) const {
    QStringList names;
    const std::vector<const Marker*> order = DrawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const QPointF d = point - ScreenOf(**it);
        const double r = MarkerRadius(**it) + 1;
        if (d.x() * d.x() + d.y() * d.y() <= r * r) {
            const QString name = NameOf ? NameOf(**it) : QString();
            names << (((*it)->Kind == core::WeaponKind ? QStringLiteral("Weapon: ")
                                                       : QStringLiteral("Item: ")) +
                      (name.isEmpty() ? QStringLiteral("(no name)") : name));
        }
    }
    return names.join(QLatin1Char('\n'));
}

void OverviewCanvas::BringIntoView(std::optional<core::SpawnKind> kind) {
    // The box around the selected markers' map points; a box of no size, as a single point is,
    // is no box to QRectF::united, so the corners are kept by hand.
    double left = 0, right = 0, bottom = 0, top = 0;
    bool any = false;
    bool outside = false;
    const QRectF screen = QRectF(rect()).adjusted(8, 8, -8, -8);
    for (const Marker& marker : m_markers) {
        if ((kind && marker.Kind != *kind) || !IsSelected(marker)) {
            continue;
        }
        const double x = marker.Map.x(), y = marker.Map.y();
        left = any ? std::min(left, x) : x;
        right = any ? std::max(right, x) : x;
        bottom = any ? std::min(bottom, y) : y;
        top = any ? std::max(top, y) : y;
        any = true;
        outside = outside || !screen.contains(ScreenOf(marker));
    }
    if (!any || !outside) {
        return;
    }
    // Zoomed out as far as it takes for all of them to fit, never zoomed in.
    SetView(ViewShowing(m_view, QRectF(QPointF(left, bottom), QPointF(right, top)), size()));
}

void OverviewCanvas::ZoomAt(QPointF point, double factor) {
    m_view = ZoomedAt(m_view, point, factor, size());
    m_moved = true;
    update();
}

void OverviewCanvas::PanBy(QPointF pixels) {
    m_view = PannedBy(m_view, pixels);
    m_moved = true;
    update();
}

QColor OverviewCanvas::KindColour(core::SpawnKind kind) {
    return kind == core::WeaponKind ? WeaponColour : ItemColour;
}

void OverviewCanvas::AddOverlay(OverviewOverlay* overlay) {
    if (overlay != nullptr &&
        std::find(m_overlays.begin(), m_overlays.end(), overlay) == m_overlays.end()) {
        m_overlays.push_back(overlay);
        update();
    }
}

void OverviewCanvas::RemoveOverlay(OverviewOverlay* overlay) {
    if (m_pressedOverlay == overlay) {
        m_pressedOverlay = nullptr;
    }
    m_overlays.erase(std::remove(m_overlays.begin(), m_overlays.end(), overlay), m_overlays.end());
    update();
}

OverviewOverlay* OverviewCanvas::OverlayAt(QPointF point) const {
    for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it) {
        if ((*it)->Area(size()).contains(point)) {
            return *it;
        }
    }
    return nullptr;
}

void OverviewCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_moved) {
        Fit();
    }
}

void OverviewCanvas::paintEvent(QPaintEvent*) {
    const QSize pixels = size();
    if (m_picture.size() != pixels || m_pictureGeneration != m_geometryGeneration ||
        m_pictureView.CentreX != m_view.CentreX || m_pictureView.CentreY != m_view.CentreY ||
        m_pictureView.Scale != m_view.Scale) {
        m_picture = QImage(pixels, QImage::Format_RGB32);
        m_picture.fill(Background);
        if (m_pictureGeneration != m_geometryGeneration) {
            m_edges.SetEdges(m_geometry != nullptr ? &m_geometry->Edges : nullptr,
                             m_geometry != nullptr ? m_geometry->Extent : readers::Extent2{});
        }
        m_edges.Draw(m_picture, m_view, EdgeColour);
        m_pictureView = m_view;
        m_pictureGeneration = m_geometryGeneration;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
    painter.setRenderHint(QPainter::Antialiasing, true);

    if (m_geometry != nullptr) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(EntityColour);
        for (const readers::Point2 entity : m_geometry->Entities) {
            const QPointF at = m_view.ToScreen(entity.X, entity.Y, pixels);
            if (at.x() >= -2 && at.y() >= -2 && at.x() <= pixels.width() + 2 &&
                at.y() <= pixels.height() + 2) {
                painter.drawRect(QRectF(at.x() - 1.5, at.y() - 1.5, 3, 3));
            }
        }
    }

    const bool names = m_view.Scale >= NameScale;
    for (const Marker* marker : DrawOrder()) {
        const QPointF at = ScreenOf(*marker);
        const double r = MarkerRadius(*marker);
        if (at.x() < -r - 200 || at.y() < -r - 20 || at.x() > pixels.width() + r ||
            at.y() > pixels.height() + r) {
            continue;
        }
        const bool selected = IsSelected(*marker);
        const QColor colour = ColourOf ? ColourOf(*marker) : KindColour(marker->Kind);
        painter.setPen(QPen(selected ? Qt::black : colour.darker(160), selected ? 2.5 : 1));
        painter.setBrush(selected ? SelectedFill : colour);
        if (marker->Kind == core::WeaponKind) {
            QPainterPath triangle;
            triangle.moveTo(at.x(), at.y() - r);
            triangle.lineTo(at.x() + r * 0.95, at.y() + r * 0.7);
            triangle.lineTo(at.x() - r * 0.95, at.y() + r * 0.7);
            triangle.closeSubpath();
            painter.drawPath(triangle);
        } else {
            painter.drawEllipse(at, r * 0.8, r * 0.8);
        }
        if (names && NameOf) {
            painter.setPen(selected ? Qt::black : QColor(60, 60, 60));
            const QString name = NameOf(*marker);
            const QString shown = name.isEmpty() ? QStringLiteral("(no name)") : name;
            const QRectF text = NameTextBox(QFontMetricsF(painter.font(), this), shown);
            QRectF box = NameBox(at, r, text.size(), pixels);
            // On whole pixels, so that the letters are drawn where the box says: the text is
            // drawn from its baseline and never cut to the box.
            box.moveTopLeft(QPointF(std::round(box.left()), std::round(box.top())));
            painter.drawText(box.topLeft() - text.topLeft(), shown);
        }
    }
    for (OverviewOverlay* overlay : m_overlays) {
        painter.save();
        overlay->Paint(painter, pixels);
        painter.restore();
    }
}

void OverviewCanvas::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    m_lastAt = event->position();
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && m_space)) {
        m_panning = true;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (OverviewOverlay* overlay = OverlayAt(event->position()); overlay != nullptr) {
            m_pressedOverlay = overlay;
            return;
        }
        m_pressed = true;
        m_pressAt = event->position();
    }
}

void OverviewCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (m_panning) {
        PanBy(at - m_lastAt);
        m_lastAt = at;
        return;
    }
    m_lastAt = at;
    if (m_pressed && (m_band->isVisible() || (at - m_pressAt).manhattanLength() > 4)) {
        m_band->setGeometry(QRectF(m_pressAt, at).normalized().toRect());
        m_band->show();
    }
}

void OverviewCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (m_panning && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
        m_panning = false;
        unsetCursor();
        return;
    }
    if (event->button() == Qt::LeftButton && m_pressedOverlay != nullptr) {
        OverviewOverlay* overlay = std::exchange(m_pressedOverlay, nullptr);
        if (OverlayAt(event->position()) == overlay) {
            overlay->Click(event->position(), event->modifiers());
        }
        return;
    }
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    m_pressed = false;
    if (m_band->isVisible()) {
        const QRectF band = QRectF(m_pressAt, event->position()).normalized();
        m_band->hide();
        const std::vector<Marker> inside = MarkersIn(band);
        if (!inside.empty() && BandSelected) {
            BandSelected(inside, event->modifiers());
        }
        return;
    }
    if (const std::optional<Marker> marker = MarkerAt(event->position()); marker && MarkerClicked) {
        MarkerClicked(*marker, event->modifiers());
    }
}

void OverviewCanvas::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        ZoomAt(event->position(), std::pow(1.25, steps));
    }
    event->accept();
}

void OverviewCanvas::keyPressEvent(QKeyEvent* event) {
    const QPointF middle(width() / 2.0, height() / 2.0);
    const double step = std::min(width(), height()) / 8.0;
    switch (event->key()) {
    case Qt::Key_Home:
        Fit();
        break;
    case Qt::Key_Left:
        PanBy({step, 0});
        break;
    case Qt::Key_Right:
        PanBy({-step, 0});
        break;
    case Qt::Key_Up:
        PanBy({0, step});
        break;
    case Qt::Key_Down:
        PanBy({0, -step});
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomAt(middle, 1.25);
        break;
    case Qt::Key_Minus:
        ZoomAt(middle, 1 / 1.25);
        break;
    case Qt::Key_Space:
        if (!event->isAutoRepeat()) {
            m_space = true;
            setCursor(Qt::OpenHandCursor);
        }
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void OverviewCanvas::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_space = false;
        m_panning = false;
        unsetCursor();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool OverviewCanvas::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const OverviewOverlay* overlay = OverlayAt(help->pos());
        const QString names =
            overlay != nullptr ? overlay->ToolTipAt(help->pos()) : NamesAt(help->pos());
        if (names.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), names, this);
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace tambrix::ui
