// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "frmvarelto.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolTip>

#include "fonts.h"
#include "led.h"
#include "panel_layout.h"
#include "port_caption.h"
#include "start_up.h"
#include "step_period.h"
#include "window_icon.h"
#include "window_state.h"

using namespace panel_layout;

void frmVarelto::beforeApplication()
{
    // After start-up the window only ever redraws two 25 x 19 indicators per step.  Over
    // X, Qt hands frames to the server in shared memory and then waits for a round trip
    // before it paints into that memory again: at fifty steps a second that wait costs
    // more than the frames.  Sent through the socket, two boxes are 4 KB and no wait.
    // Left alone when the user has chosen either way.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

frmVarelto::frmVarelto(modFunciones::Out32Routine &port, QWidget *parent,
                       TickTimer::Delivery delivery, const Wiring &wiring)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , m_ring(*this, port, wiring)
    , tmr(delivery, this)
{
    fonts::ensurePanelFamilies();

    setObjectName(QStringLiteral("frmVarelto"));
    setWindowTitle(QStringLiteral("Varelto"));
    setWindowIcon(window_icon::make());
    setSizeGripEnabled(false);

    // The geometry of a window is its client area: the frame goes round it.
    setGeometry(QRect(kClientOrigin, kClientArea));
    setFixedSize(kClientArea);

    createControls();
    if (m_mirrorSignal.fd() >= 0) {
        m_mirrorNotifier = new QSocketNotifier(m_mirrorSignal.fd(), QSocketNotifier::Read, this);
        connect(m_mirrorNotifier, &QSocketNotifier::activated, this, &frmVarelto::mirrorPhase);
    } else {
        // Out of descriptors: the window's thread looks at the flag at the fastest step's
        // pace instead.  Posting an event from the step would allocate and take Qt's
        // queue lock on the stepping thread.
        m_mirrorPoll = new QTimer(this);
        m_mirrorPoll->setInterval(kMirrorPollMs);
        connect(m_mirrorPoll, &QTimer::timeout, this, [this] {
            if (m_mirrorQueued.load())
                mirrorPhase();
        });
        m_mirrorPoll->start();
    }
    // Direct: on the stepping thread the step runs there, not queued behind the display.
    connect(&tmr, &TickTimer::Timer, this, &frmVarelto::tmr_Timer, Qt::DirectConnection);
}

frmVarelto::~frmVarelto()
{
    tmr.stop(); // no step may reach a window that is going
    delete m_mirrorNotifier; // before its eventfd closes
}

void frmVarelto::createControls()
{
    // Created in tab-index order, which is also the focus chain.
    Frame1 = frame(this, "Frame1", kFrame1);
    Frame1->installEventFilter(this); // where its tooltip shows
    const std::size_t count = m_ring.wiring().indicatorCount();
    for (std::size_t i = 0; i < count; ++i) {
        Led *led = Leds.emplace_back(new Led(Frame1));
        led->setObjectName(QStringLiteral("Leds%1").arg(i));
        //: Accessible name of one of the indicators, numbered from 1 at the left.
        led->setAccessibleName(tr("Phase %1").arg(i + 1));
        led->setGeometry(ledPlace(i, count).pixels());
    }

    // The font look-up asks the font system; both labels share one answer.
    const QFont labels = fonts::panelFont(QStringLiteral("Tahoma"), kLabelPoints, true);

    Frame2 = frame(this, "Frame2", kFrame2);
    Label1 = label(Frame2, "Label1", QStringLiteral("Sentido de giro"), kLabel1, labels);
    // "<<" and ">>" keep the toolkit's default font.
    cmdIzq = button(Frame2, "cmdIzq", QStringLiteral("<<"), kCmdIzq, font());
    cmdDer = button(Frame2, "cmdDer", QStringLiteral(">>"), kCmdDer, font());

    Frame3 = frame(this, "Frame3", kFrame3);
    Label2 = label(Frame3, "Label2", QStringLiteral("Velocidad"), kLabel2, labels);
    const QFont speed = fonts::panelFont(QStringLiteral("MS Sans Serif"), kSpeedPoints, false);
    cmdMas = button(Frame3, "cmdMas", QStringLiteral("+"), kCmdMas, speed);
    cmdMen = button(Frame3, "cmdMen", QStringLiteral("-"), kCmdMen, speed);

    cmdIzq->setAccessibleName(tr("Turn left"));
    cmdDer->setAccessibleName(tr("Turn right"));
    cmdMas->setAccessibleName(tr("Faster"));
    cmdMen->setAccessibleName(tr("Slower"));

    setTabOrder(cmdIzq, cmdDer);
    setTabOrder(cmdDer, cmdMas);
    setTabOrder(cmdMas, cmdMen);
    cmdIzq->setFocus();

    connect(cmdDer, &QPushButton::clicked, this, &frmVarelto::cmdDer_Click);
    connect(cmdIzq, &QPushButton::clicked, this, &frmVarelto::cmdIzq_Click);
    connect(cmdMas, &QPushButton::clicked, this, &frmVarelto::cmdMas_Click);
    connect(cmdMen, &QPushButton::clicked, this, &frmVarelto::cmdMen_Click);
}

void frmVarelto::setVisible(bool visible)
{
    if (visible && !m_loaded) {
        m_loaded = true;
        Form_Load();
        emit loaded();
        // The window manager reads the taskbar hint when the window is mapped.
        window_state::skipTaskbar(this);
    }
    QDialog::setVisible(visible);
}

void frmVarelto::Form_Load()
{
    // On the stepping thread a deadline could otherwise fall between setting the period
    // and turning the tick on, say on a slow start where the timer was made long before.
    const auto noTickYet = tmr.holdTicks();
    startUp(m_ring, tmr);
}

void frmVarelto::paint(std::int16_t index, ColourNumber colour)
{
    if (std::this_thread::get_id() == m_windowThread) {
        showColour(static_cast<std::size_t>(index), colour);
        return;
    }
    // A step paints its old phase grey before it moves Posicion and paints the new one
    // lit.  The repaint draws from Posicion, so only the lit paint has something new to
    // show; queued at the grey one too, it could wake the window's thread twice a step.
    if (colour == colour::kGrey || m_mirrorQueued.exchange(true))
        return;
    if (m_mirrorNotifier)
        m_mirrorSignal.notify();
    // else the window's thread polls the flag (m_mirrorPoll)
}

// The indicators the state lights in their colours, the others grey: what the steps made
// of them, however many came since the last repaint.
void frmVarelto::mirrorPhase()
{
    m_mirrorSignal.drain();
    m_mirrorQueued.store(false);
    // The X server is sent the two recoloured indicators in one write.
    const Led::Batch oneWrite;
    const auto shown = m_ring.shownColours();
    for (std::size_t i = 0; i < shown.size(); ++i)
        showColour(i, shown[i]);
}

// An indicator's colour, and its state in words for assistive technologies.  Told only
// when it changes: at fifty steps a second two indicators change per step.
void frmVarelto::showColour(std::size_t index, ColourNumber colour)
{
    Led *led = Leds.at(index);
    if (led->backColor() == colour)
        return;
    led->setBackColor(colour);
    led->setStateWords(stateWordsFor(colour));
}

const QString &frmVarelto::stateWordsFor(ColourNumber colour)
{
    for (const auto &[shown, words] : m_stateWords)
        if (shown == colour)
            return words;
    // A panel shows five colours at most; a bound all the same.
    if (m_stateWords.size() >= 8)
        m_stateWords.clear();
    return m_stateWords.emplace_back(colour, stateWords(colour)).second;
}

QString frmVarelto::stateWords(ColourNumber colour)
{
    switch (colour) {
    case colour::kRed:
        //: Accessible description of a lit indicator.
        return tr("lit (red)");
    case colour::kYellow:
        return tr("lit (yellow)");
    case colour::kGreen:
        return tr("lit (green)");
    case colour::kBlue:
        return tr("lit (blue)");
    case colour::kGrey:
        //: Accessible description of an unlit indicator.
        return tr("off");
    default:
        return tr("lit (%1)").arg(toQColor(colour).name());
    }
}

void frmVarelto::showPortStatus(const PortStatus &status)
{
    setWindowTitle(captionFor(status));
    // Only over the indicators, which mirror the port: a tooltip on the window would pop
    // up over whichever control the pointer rests on, wider than the window.
    Frame1->setToolTip(statusLine(status));
}

// The full line is some hundred characters: shown where the pointer is, it would lie over
// the buttons.  It hangs below the window instead, and goes when the pointer leaves the
// indicators' frame.
bool frmVarelto::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Frame1 && event->type() == QEvent::ToolTip) {
        if (!Frame1->toolTip().isEmpty())
            QToolTip::showText(mapToGlobal(QPoint(0, height())), Frame1->toolTip(), Frame1, Frame1->rect());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmVarelto::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        // Swallowed here rather than in reject(): the close box goes through reject().
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void frmVarelto::tmr_Timer()
{
    tick(m_ring);
}

void frmVarelto::cmdDer_Click()
{
    m_ring.cmdDer_Click();
}

void frmVarelto::cmdIzq_Click()
{
    m_ring.cmdIzq_Click();
}

void frmVarelto::cmdMas_Click()
{
    step_period::faster(tmr);
}

void frmVarelto::cmdMen_Click()
{
    step_period::slower(tmr);
}
