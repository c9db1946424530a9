#pragma once

#include <QObject>

// The map component's module object; its plug-in metadata is the type library.
class CGmapApp : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.corvane.ControlModule/1.0" FILE "../../../res/map/typelib.json")
};
