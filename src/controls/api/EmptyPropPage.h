#pragma once

#include "core/controls/ControlInterfaces.h"

class ControlModule;

// The property page of the meters: one placeholder text, nothing to edit.
class CEmptyPropPage : public IPropertyPage
{
public:
    explicit CEmptyPropPage(ControlModule& module);
    ~CEmptyPropPage() override;

    QWidget* CreatePage(QWidget* parent) override;
    void SetObject(QObject*) override {}
    bool Apply() override { return true; }

private:
    ControlModule& m_module;
};
