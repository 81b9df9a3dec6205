#pragma once
// A modal progress dialog driven by its handlers: the show handler starts the work, and a timer
// asks the progress handler every 200 ms whether to stay. It never closes or resets by itself
// when the bar reaches its maximum; Cancel closes it at once.
#include <QProgressDialog>
#include <QTimer>
#include <functional>

class QProgressBar;

namespace corvanta {

class ProgressDialog : public QProgressDialog {
    Q_OBJECT
public:
    ProgressDialog(const QString& text, QWidget* parent = nullptr);

    std::function<void()> onShow;
    // Sets its flag to false to close the dialog.
    std::function<void(bool& continueFlag)> onProgress;

    // The position may pass the maximum; the bar then stays full.
    int position() const { return m_position; }
    void setPosition(int position);
    QTimer& timer() { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();

    QProgressBar* m_bar;
    QTimer m_timer;
    int m_position = 0;
};

} // namespace corvanta
