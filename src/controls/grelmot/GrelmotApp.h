#pragma once

#include "controls/api/ControlModule.h"

#include <QObject>

// The module object of the curve chart library; its plug-in metadata is the
// library's type library.
class CGrelmotApp : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.corvane.ControlModule/1.0" FILE "../../../res/grelmot/typelib.json")
};

ControlModule& GrelmotModule();
