// The configuration screen: where the operator records the four settings.
#pragma once

void configure_screen();
