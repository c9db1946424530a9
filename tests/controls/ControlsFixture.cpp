/*
 * Helpers the control tests share. They build one module object per name, paint a control into an
 * image, save pictures next to the build, look for red pixels, and answer the next modal window
 * from a polling timer.
 */
#include "ControlsFixture.h"

#include "controls/api/EmptyPropPage.h"
#include "controls/dunmarl/DunmarlCtrl.h"
#include "controls/ferrow/FerrowCtrl.h"
#include "controls/keswyn/KeswynCtrl.h"
#include "controls/vantrel/VantrelCtrl.h"
#include "controls/vantrel/VantrelPropPage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QDir>
#include <QPainter>
#include <QWidget>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

QString ControlModulePath(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(name + u".so"_s);
}

ControlModule& TestModule(const QString& module)
{
    // Built once per name for the whole test run. The factories call TestModule again to reach the
    // same object, which works because by then the slot is filled. Names other than the three
    // listed build a Ferrow control, and only vantrel has its own property page.
    static std::map<QString, std::unique_ptr<ControlModule>> modules;
    auto& slot = modules[module];
    if (!slot) {
        auto make = [module]() -> IControl* {
            ControlModule& m = TestModule(module);
            if (module == u"vantrel")
                return new CVantrelCtrl(m);
            if (module == u"dunmarl")
                return new CDunmarlCtrl(m);
            if (module == u"keswyn")
                return new CKeswynCtrl(m);
            return new CFerrowCtrl(m);
        };
        auto page = [module]() -> IPropertyPage* {
            if (module == u"vantrel")
                return new CVantrelPropPage(TestModule(module));
            return new CEmptyPropPage(TestModule(module));
        };
        slot = std::make_unique<ControlModule>(module, make, page);
    }
    return *slot;
}

QImage RenderControl(IControl& control, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    // The whole image is passed both as the control's bounds and as the area to draw.
    control.OnDraw(&p, QRect(QPoint(0, 0), size), QRect(QPoint(0, 0), size));
    return image;
}

QImage RenderControlOffset(IControl& control, const QSize& size)
{
    // The bounds start at (9,4) inside an image 20 pixels larger each way, so drawing that ignores
    // the bounds' origin shows up on the grey.
    const QRect bounds(QPoint(9, 4), size);
    QImage image(size + QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    QPainter p(&image);
    control.OnDraw(&p, bounds, bounds);
    return image;
}

bool SaveControlShot(const QImage& image, const QString& name)
{
    // The screenshots folder sits one level above the test binary's folder and is created when
    // absent. The result is whether the save succeeded.
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../screenshots"_s);
    QDir().mkpath(folder);
    return image.save(folder + u'/' + name + u".png"_s);
}

bool SaveControlShot(QWidget* widget, const QString& name)
{
    return SaveControlShot(widget->grab().toImage(), name);
}

bool IsRed(QRgb c)
{
    // Red must beat both green and blue by more than 90: (200,100,100) counts, (180,100,100) does
    // not.
    return qRed(c) > qGreen(c) + 90 && qRed(c) > qBlue(c) + 90;
}

bool RedNear(const QImage& image, QPoint at, int radius)
{
    // Scans a square of side 2*radius+1 around the point, skipping pixels outside the image.
    for (int y = at.y() - radius; y <= at.y() + radius; ++y) {
        for (int x = at.x() - radius; x <= at.x() + radius; ++x) {
            if (image.rect().contains(x, y) && IsRed(image.pixel(x, y)))
                return true;
        }
    }
    return false;
}

void OnNextModal(QObject* context, std::function<void(QWidget*)> act)
{
    // Polls every 10 ms. The timer belongs to context and ends with it, so if no modal window ever
    // shows it polls until context is destroyed. It stops before act runs, so act is called for
    // one window only.
    auto* timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}
