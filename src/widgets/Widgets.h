// Everything of the class library's window half.
#pragma once

#include "widgets/Buttons.h"
#include "widgets/Classes.h"
#include "widgets/ComCtrls.h"
#include "widgets/Controls.h"
#include "widgets/Dialogs.h"
#include "widgets/Dispatch.h"
#include "widgets/ErrorBox.h"
#include "widgets/ExtCtrls.h"
#include "widgets/Forms.h"
#include "widgets/Menus.h"
#include "widgets/StdCtrls.h"
