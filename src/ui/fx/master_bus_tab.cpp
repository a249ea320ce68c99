#include "ui/fx/master_bus_tab.hpp"

namespace vorlane::ui::fx {

void show_master_bus_tab(const toolkit::ThemePalette&, toolkit::Language, dsp::MasterBusConfig&,
                         std::uint32_t, bool&, bool&, bool&, const AnalyserSnapshot&, bool&,
                         FxPanelAction&) {}

}  // namespace vorlane::ui::fx
