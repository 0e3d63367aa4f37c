/*
 * A frameless, always-on-top splash with a title label and a step label. ShowProgress sets the
 * step label, records it in the history, and blocks the GUI thread for the delay before running
 * pending events. fadeOut lowers the window opacity in fixed steps.
 */
#include "app/ui/TFlashShow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QThread>

TFlashShow::TFlashShow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFlashShow"));
    setFixedSize(392, 202);
    setStyleSheet(QStringLiteral("TFlashShow { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                 "stop:0 #1d4e89, stop:1 #0b2545); }"));
    setAttribute(Qt::WA_StyledBackground);
    auto* title = new QLabel(QStringLiteral("Quenlo"), this);
    title->setObjectName(QStringLiteral("LblTitle"));
    title->setStyleSheet(QStringLiteral("color: lime; font-weight: bold; font-size: 24px;"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(0, 60, 392, 40);
    m_process = new QLabel(this);
    m_process->setObjectName(QStringLiteral("LblProcess"));
    m_process->setStyleSheet(QStringLiteral("color: white; font-size: 13px; font-family: 宋体;"));
    m_process->setGeometry(12, 170, 368, 20);
    // Centred on the primary screen's available area; without a primary screen the window keeps
    // the position Qt gives it.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TFlashShow::ShowProgress(const QString& text, int delayMs)
{
    m_history << text;
    m_process->setText(text);
    // Painted at once, because the sleep that follows blocks the event loop.
    m_process->repaint();
    if (delayMs > 0)
        QThread::msleep(delayMs);
    QApplication::processEvents();
}

void TFlashShow::fadeOut()
{
    int alpha = 255;
    // 255 becomes 235, 215 and so on down to 15: 12 steps, ending at an opacity of about 0.06.
    while (alpha > 15) {
        alpha -= 20;
        m_fadeSteps << alpha;
        setWindowOpacity(alpha / 255.0);
        QApplication::processEvents();
    }
}

void TFlashShow::setStaysOnTop(bool onTop)
{
    if (staysOnTop() == onTop)
        return;
    // new window flags hide a window; it is shown again with them
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown) {
        show();
        repaint();
    }
}
