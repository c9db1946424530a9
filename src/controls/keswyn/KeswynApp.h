#pragma once

#include "controls/api/ControlModule.h"

#include <QObject>

// The module object of the scale meter panel library; its plug-in metadata is the
// library's type library.
class CKeswynApp : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.corvane.ControlModule/1.0" FILE "../../../res/keswyn/typelib.json")
};

ControlModule& KeswynModule();
