#pragma once
#include "TPanel.h"

class TNumira;

// The panel of one value line; its value display control fills it.
class TNumiraPanel : public TPanel
{
    Q_OBJECT
public:
    explicit TNumiraPanel(QWidget *owner);

    TNumira *NX = nullptr;
};
