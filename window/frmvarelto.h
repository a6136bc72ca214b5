// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "change_signal.h"
#include "colour.h"
#include "indicators.h"
#include "modfunciones.h"
#include "phase_ring.h"
#include "port_status.h"
#include "tick_timer.h"
#include "wiring.h"

class Led;
class QGroupBox;
class QLabel;
class QPushButton;
class QSocketNotifier;

// The panel's one window.  It owns all state for its whole life: the phase ring (its
// tables, Posicion, Sentido) and the step timer `tmr`, the only holder of the period.
// Every control sits at a fixed place, in pixels at 15 twips per pixel; nothing lays
// them out.  Each control event calls one drive operation and nothing else.
class frmVarelto : public QDialog, public Indicators
{
    Q_OBJECT

public:
    // Settings the window needs from the toolkit before the QApplication exists.
    static void beforeApplication();

    // `port` receives the start-up byte and one byte per step; it must outlive the window.
    // The steps run where `delivery` says: the running panel makes them on a stepping
    // thread of their own, so a stalled display never stalls the motor; the window's
    // thread then only mirrors the lit phase.  `port` must then take writes from that
    // thread.  `wiring` gives the states the ring walks and the indicators shown.
    explicit frmVarelto(modFunciones::Out32Routine &port, QWidget *parent = nullptr,
                        TickTimer::Delivery delivery = TickTimer::Delivery::EventThread,
                        const Wiring &wiring = Wiring::three());
    ~frmVarelto() override;

    // The window's share of the drive: sets the background colour of `Leds` index.
    // Called from the stepping thread, it leaves the widgets alone and has the window's
    // thread repaint them all from Posicion instead (mirrorPhase).
    void paint(std::int16_t index, ColourNumber colour) override;

    // Shows in the caption whether the motor is driven, and the full status line as the
    // tooltip of the indicators' frame.
    void showPortStatus(const PortStatus &status);

    // An indicator's state as its accessible description tells it: "lit (red)", "off".
    static QString stateWords(ColourNumber colour);

    const PhaseRing &ring() const { return m_ring; }
    TickTimer &timer() { return tmr; }

    // The first show runs Load before the window appears.
    void setVisible(bool visible) override;

signals:
    // The first show has run start-up: the port is bound and has its first byte.  Before
    // the window appears, so what the port says can be in the caption by then.
    void loaded();

protected:
    // Enter and Escape do nothing: the panel has no default and no cancel button.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void tmr_Timer();
    void cmdDer_Click();
    void cmdIzq_Click();
    void cmdMas_Click();
    void cmdMen_Click();

private:
    void Form_Load();
    void createControls();
    void mirrorPhase();
    void showColour(std::size_t index, ColourNumber colour);
    const QString &stateWordsFor(ColourNumber colour);

    PhaseRing m_ring;
    TickTimer tmr;
    bool m_loaded = false;
    // Set by the stepping thread when the indicators are behind; one repaint is queued
    // however many steps came meanwhile.
    std::atomic<bool> m_mirrorQueued{false};
    // How the stepping thread queues it: one write to an eventfd the window's thread
    // watches, with nothing allocated and no lock taken on the step.
    ChangeSignal m_mirrorSignal;
    QSocketNotifier *m_mirrorNotifier = nullptr;
    // Without the eventfd (out of descriptors), the window's thread looks at the flag
    // every kMirrorPollMs instead, so the step still neither allocates nor locks.
    static constexpr int kMirrorPollMs = 20;
    QTimer *m_mirrorPoll = nullptr;
    // The thread the widgets belong to; a plain id, read on every paint of a step.
    const std::thread::id m_windowThread = std::this_thread::get_id();
    // The state words of each colour shown so far, looked up once: two indicators change
    // per step, and a translation looked up each time showed in the window's CPU.
    std::vector<std::pair<ColourNumber, QString>> m_stateWords;

    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame3 = nullptr;
    std::vector<Led *> Leds; // one for each of the wiring's indicators, left to right
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *cmdIzq = nullptr;
    QPushButton *cmdDer = nullptr;
    QPushButton *cmdMas = nullptr;
    QPushButton *cmdMen = nullptr;
};
