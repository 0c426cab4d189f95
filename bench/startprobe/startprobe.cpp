// A generic plugin for start-up measurements: loaded into any Qt GUI program
// by QT_QPA_GENERIC_PLUGINS=velmicstartprobe (with QT_PLUGIN_PATH naming the
// folder above generic/), it ends the program the moment its first top-level
// window is exposed, and writes how long that took since
// VELMIC_START_PROBE_T0 (CLOCK_MONOTONIC, nanoseconds) to the file
// VELMIC_START_PROBE_OUT. The program itself is not changed.
#include <QEvent>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

class Probe : public QObject {
public:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && object->isWindowType()) {
            auto *window = static_cast<QWindow *>(object);
            if (window->isExposed() && !window->parent())
                report();
        }
        return false;
    }

private:
    [[noreturn]] static void report()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double t0 = std::strtod(qgetenv("VELMIC_START_PROBE_T0").constData(), nullptr);
        const double ms = (double(now.tv_sec) * 1e9 + double(now.tv_nsec) - t0) / 1e6;
        if (FILE *out = std::fopen(qgetenv("VELMIC_START_PROBE_OUT").constData(), "w")) {
            std::fprintf(out, "%.3f\n", ms);
            std::fclose(out);
        }
        // Nothing after the first sight of the window is measured.
        _exit(0);
    }
};

} // namespace

class StartProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "startprobe.json")
public:
    QObject *create(const QString &, const QString &) override
    {
        auto *probe = new Probe;
        qApp->installEventFilter(probe);
        return probe;
    }
};

#include "startprobe.moc"
