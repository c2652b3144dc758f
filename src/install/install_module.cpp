#include "install/install_module.h"

void install_module() {}
