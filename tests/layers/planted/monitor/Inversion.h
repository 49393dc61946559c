// A planted inversion: the layer check must refuse a monitor header that includes the app layer.
#pragma once

#include "app/HostPort.h"
#include "settings/SettingsBlock.h"
