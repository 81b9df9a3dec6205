#include "ProgressDialog.h"

#include "Prompter.h"

#include <QProgressBar>
#include <QShowEvent>
#include <algorithm>

namespace corvanta {

ProgressDialog::ProgressDialog(const QString& text, QWidget* parent)
    : QProgressDialog(text, QStringLiteral("Cancel"), 0, 100, parent)
{
    // Qt's own dialog would wait before showing and reset or close itself at its maximum.
    setMinimumDuration(0);
    setAutoReset(false);
    setAutoClose(false);
    // The bar is set directly: the dialog's own setValue() may show it or run the event loop.
    m_bar = new QProgressBar(this);
    setBar(m_bar);
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &ProgressDialog::tick);
    // Shown only through exec(): stops the timer that would show it on its own.
    cancel();
}

void ProgressDialog::setPosition(int position)
{
    m_position = position;
    m_bar->setValue(std::clamp(position, minimum(), maximum()));
}

void ProgressDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        runGuarded([this] {
            if (onShow)
                onShow();
        });
        m_timer.start();
    }
    QProgressDialog::showEvent(event);
}

void ProgressDialog::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QProgressDialog::hideEvent(event);
}

void ProgressDialog::tick()
{
    bool continueFlag = true;
    runGuarded([this, &continueFlag] {
        if (onProgress)
            onProgress(continueFlag);
    });
    if (!continueFlag) {
        m_timer.stop();
        done(QDialog::Accepted);
    }
}

} // namespace corvanta
