#pragma once
// The golf window's status bar: four panels of fixed widths, the last one carrying the transfer's
// progress bar.
#include <QWidget>

class QLabel;
class QProgressBar;

namespace corvanta::golf {

class GolfStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit GolfStatusBar(QProgressBar* progress, QWidget* parent = nullptr);
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);
    int panelWidth(int panel) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLabel*> m_panels;
    QProgressBar* m_progress;
};

} // namespace corvanta::golf
