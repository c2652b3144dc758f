// Registers the module with LORD from the recorded settings.
#pragma once

void install_module();
