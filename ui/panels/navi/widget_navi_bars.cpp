// The navigator's zoom and rotation bars: slider positions to view zooms and angles and back,
// their labels, and the poll that applies changes no slider move reported.
#include <QLabel>
#include <QSlider>
#include <QTimerEvent>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "base/numeric/math_util.h"
#include "base/system/clock.h"
#include "base/system/ui_scale.h"
#include "canvas/view/view.h"
#include "canvas/view/view_commands.h"
#include "canvas/view/view_param.h"
#include "text/messages/rotate_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/panels/navi/widget_navi.h"

namespace {

constexpr int kIconDesign = 20;
constexpr int kSliderHeightDesign = 16;
constexpr int kZoomSliderMax = 100;
constexpr int kHalfTurn = 180;
constexpr double kTurn = 2.0 * 3.14159265358979323846;

// Pairs of a slider fraction and a zoom, built once on first use. With the slider's 0..100,
// position 0 is 10 %, 50 is 100 %, 65 is 200 % and 100 is 800 %, so half the travel serves the
// zooms below 100 %.
const neet::CSliderScale& ZoomScale() {
    static const neet::CSliderScale scale = [] {
        neet::CSliderScale s;
        s.Add(0.0, 0.1);
        s.Add(0.25, 0.5);
        s.Add(0.5, 1.0);
        s.Add(0.65, 2.0);
        s.Add(0.85, 4.0);
        s.Add(1.0, 8.0);
        return s;
    }();
    return scale;
}

// The panel holding the bar, to refresh its other controls after an apply.
WidgetNavi* PanelOf(QWidget* bar) {
    return qobject_cast<WidgetNavi*>(bar->parentWidget());
}

}  // namespace

int naviZoomToPosition(double zoom) {
    // The cast drops any fraction, so a zoom between two positions does not come back exactly
    // through naviPositionToZoom. This is why updateFromView labels the true zoom, not the one of
    // the position.
    return static_cast<int>(ZoomScale().ValueToPos(zoom, kZoomSliderMax));
}

double naviPositionToZoom(int position) {
    return ZoomScale().PosToValue(position, kZoomSliderMax);
}

QString naviZoomLabel(double zoom) {
    // Cut, not rounded: a zoom of 0.667 gives 66.7 and reads "66 %".
    return QString::number(static_cast<int64_t>(zoom * 100.0)) + QStringLiteral(" %");
}

QString naviAngleLabel(int degrees) {
    return QStringLiteral("%1 ").arg(degrees, 4) + uiTextRotate(2);
}

// --- Both bars ---------------------------------------------------------------------------------

WidgetNaviBar::WidgetNaviBar(int minimum, int maximum, QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QToolBar(this);
    tools->setIconSize(QSize(neet::ScaleUI(kIconDesign), neet::ScaleUI(kIconDesign)));
    bar = new QSlider(Qt::Horizontal, tools);
    bar->setRange(minimum, maximum);
    bar->setMinimumHeight(neet::ScaleUI(kSliderHeightDesign));
    text = new QLabel(tools);
    tools->addWidget(bar);
    tools->addWidget(text);
    box->addWidget(tools);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // sliderMoved comes from the user's drag alone. Connecting valueChanged instead would make the
    // setValue in showValue write the position back to the view.
    connect(bar, &QSlider::sliderMoved, this, &WidgetNaviBar::onSlider);
    connect(bar, &QSlider::sliderReleased, this, &WidgetNaviBar::onSlider2);
    timerId = startTimer(kPollMs, Qt::CoarseTimer);
}

WidgetNaviBar::~WidgetNaviBar() {
    if (timerId != 0) killTimer(timerId);
}

void WidgetNaviBar::onSlider(int value) {
    applyValue(value);
}

void WidgetNaviBar::onSlider2() {
    applyValue(bar->value());
}

// Catches keys and page clicks, which change the value without a move signal. With the last apply
// at 1000 ms and a key at 1050, the polls before 1300 wait and the first one from then on applies.
void WidgetNaviBar::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timerId) {
        QWidget::timerEvent(event);
        return;
    }
    if (bar->value() == applied) return;
    if (neet::GetTimeMs() - appliedAt < kApplyGapMs) return;
    applyValue(bar->value());
}

// All ways of changing the value end here. When the canvas is missing or has queued strokes,
// applied keeps its old value, so the poll sees the difference and tries again later.
void WidgetNaviBar::applyValue(int value) {
    WidgetCanvas* canvas = naviFreeCanvas();
    if (!canvas) return;
    applied = value;
    apply(*canvas, value);
    // Taken after the work, so the 300 ms gap starts when a slow redraw has ended.
    appliedAt = neet::GetTimeMs();
}

void WidgetNaviBar::showValue(bool enabled, int value, const QString& caption) {
    if (bar->value() != value) bar->setValue(value);
    // Marks the shown value as applied. Otherwise the poll would take a refresh for a user's
    // change and set the view to the slider's whole position, moving a zoom that lies between two
    // positions.
    applied = value;
    bar->setEnabled(enabled);
    text->setEnabled(enabled);
    text->setText(caption);
}

// --- Zoom --------------------------------------------------------------------------------------

WidgetNaviZoom::WidgetNaviZoom(QWidget* parent) : WidgetNaviBar(0, kZoomSliderMax, parent) {
    updateFromView();
}

void WidgetNaviZoom::apply(WidgetCanvas& canvas, int value) {
    const double zoom = naviPositionToZoom(value);
    neet::CMangaView* view = canvas.view();
    neet::SetZoomAtCenter(*view, zoom);
    // The canvas is updated before the navigator repaints, so that its frame is drawn from the new
    // view.
    canvas.onUpdate();
    if (WidgetNavi* panel = PanelOf(this)) panel->picture()->repaint();
    label()->setText(naviZoomLabel(zoom));
    view->UpdateScrollRange();
    WidgetCanvas::host().updateStatusText(&canvas);
}

void WidgetNaviZoom::updateFromView() {
    WidgetCanvas* canvas = naviActiveCanvas();
    if (!canvas) {
        // Without a canvas the slider rests at 50, the position the table gives to a zoom of 1.0,
        // so slider and label agree.
        showValue(false, kZoomSliderMax / 2, naviZoomLabel(1.0));
        return;
    }
    const double zoom = canvas->view()->GetParam()->GetZoom();
    showValue(true, naviZoomToPosition(zoom), naviZoomLabel(zoom));
}

// --- Rotation ----------------------------------------------------------------------------------

WidgetNaviRot::WidgetNaviRot(QWidget* parent) : WidgetNaviBar(-kHalfTurn, kHalfTurn, parent) {
    updateFromView();
}

void WidgetNaviRot::apply(WidgetCanvas& canvas, int value) {
    double radians = neet::DegToRad(value);
    // Brings the angle into half a turn either way. Within the slider's range just the ends can
    // change: 180 degrees is half a turn, rounds to one whole turn and becomes minus 180, the same
    // direction.
    radians -= kTurn * std::round(radians / kTurn);
    neet::CMangaView* view = canvas.view();
    const bool flipped = view->GetParam()->IsFlippedX();
    // The slider counts against the view's angle, and a mirrored view reverses that. 45 on the
    // slider sets -45 degrees in a plain view and +45 in a flipped one; updateFromView undoes
    // both, so each reads 45 again.
    neet::SetRotation(*view, flipped ? radians : -radians);
    canvas.onUpdate();
    WidgetNavi* panel = PanelOf(this);
    if (panel) panel->picture()->repaint();
    label()->setText(naviAngleLabel(value));
    // Turning the view can make it transformed or not, which decides whether the reset button is
    // enabled.
    if (panel) panel->panel()->updatePanel();
    view->UpdateScrollRange();
}

void WidgetNaviRot::updateFromView() {
    WidgetCanvas* canvas = naviActiveCanvas();
    if (!canvas) {
        showValue(false, 0, naviAngleLabel(0));
        return;
    }
    const neet::CMangaViewParam* param = canvas->view()->GetParam();
    // std::round rounds halves away from zero.
    int degrees = static_cast<int>(std::round(neet::RadToDeg(param->GetAngle())));
    // One step either way brings an angle of up to one and a half turns into -180..180: 270
    // becomes -90 and, in a plain view, shows as 90. Both -180 and 180 stay as they are.
    if (degrees < -kHalfTurn) degrees += 2 * kHalfTurn;
    if (degrees > kHalfTurn) degrees -= 2 * kHalfTurn;
    if (param->IsFlippedX()) degrees = -degrees;
    showValue(true, -degrees, naviAngleLabel(-degrees));
}
