// The settings' homes: the store's own four values and the image parameters block, whose last four
// members LoadSettings fills.
#include "saver/image_params.h"
#include "saver/settings_store.h"

SettingsStoreState SaverSettings;
ImageParamsBlock ImageParams;
