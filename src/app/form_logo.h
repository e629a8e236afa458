#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QTimer;

/// The splash window: the logo, the version and the year, shown for 1.5 s.
class FormLogo final : public QWidget {
    Q_OBJECT
public:
    explicit FormLogo(QWidget *parent = nullptr);

    /// Lays the splash out, paints it and starts the 1500 ms timer.
    void start();
    /// Timer1's handler: hands over to the main window and closes the splash.
    void timerTick();

    /// The year of the current date, as the splash shows it.
    static QString currentYear();

signals:
    /// The splash has shown its time: the main window takes over.
    void handOver();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayoutSplash();
    void HandOverToMain();

    QFrame *frame1_ = nullptr;
    QLabel *labVersion_ = nullptr;
    QLabel *labYear_ = nullptr;
    QTimer *timer1_ = nullptr;
    QWidget *imgLogo_ = nullptr;
    QWidget *smallImage_ = nullptr;
};

/// Draws Nibbler's logo into a rectangle: a hex byte being nibbled.
void paintNibblerLogo(QPainter &painter, const QRect &box);
