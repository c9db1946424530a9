#pragma once

#include "controls/api/ControlModule.h"

#include <QImage>
#include <QString>

#include <functional>

class QWidget;
class IControl;

// The control modules built beside the tests (bin/<Name>.so).
QString ControlModulePath(const QString& name);

// Module objects of the four controls as the tests link them (the modules'
// own are inside the libraries).
ControlModule& TestModule(const QString& module);

// Paints a control or drawing object into a white image of the size.
QImage RenderControl(IControl& control, const QSize& size);
// Paints a control of the size with its bounds away from the corner of a
// larger grey image.
QImage RenderControlOffset(IControl& control, const QSize& size);

// build/screenshots/<name>.png
bool SaveControlShot(const QImage& image, const QString& name);
bool SaveControlShot(QWidget* widget, const QString& name);

// Red as the needle and the rose's outline are drawn (anti-aliased edges count).
bool IsRed(QRgb c);
// A red pixel within radius of a point.
bool RedNear(const QImage& image, QPoint at, int radius);

// Hands the next modal window to act (which must close it) as soon as it shows.
void OnNextModal(QObject* context, std::function<void(QWidget*)> act);
