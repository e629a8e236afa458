// A drag source for the end-to-end drop test: a small window that, when the
// mouse is pressed on it, drags the local files named on its command line.
// It prints "drag ended: ACTION" (the drop action's number, 0 when the drop
// was refused) once the drop has been answered.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {
class DragSource final : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls)
        : urls_(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent *) override {
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setUrls(urls_);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drag ended: %d\n", static_cast<int>(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
};
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    DragSource source(urls);
    source.setWindowTitle(QStringLiteral("drag source"));
    source.setGeometry(0, 0, 150, 100);
    source.show();
    return app.exec();
}
