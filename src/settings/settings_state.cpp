// The settings' homes: the store's own four values and the image parameters block, whose last four
// members LoadSettings fills.
#include "settings/image_params.h"
#include "settings/settings_store.h"

SettingsStoreState SaverSettings;
ImageParamsBlock ImageParams;
