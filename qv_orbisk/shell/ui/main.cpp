// The terminal program.
#include "qv_orbisk/shell/ui/main_app.h"

wxIMPLEMENT_APP(CMainApp);
