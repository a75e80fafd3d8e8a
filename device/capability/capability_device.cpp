// The capability model inside the device object: building the record at
// construction, the dump, the write-back at destruction and the query.
#include <string>

#include "support/ini.h"
#include "support/library_state.h"
#include "device/capability/capability_dump.h"
#include "device/capability/capability_presets.h"
#include "device/capability/capability_query.h"
#include "device/capability/capability_settings.h"
#include "device/device.h"

namespace zvc {

void CDevice::CapabilityBuildBase() {
  ApplyBasePreset(m_Cap, m_nDeviceType, m_wFirmwareVersion);
  m_bCapabilityBuilt = true;
  const CIni* ini = Library().pIni;
  if (ini == nullptr) return;
  const std::string section = CapabilitySectionName(m_nDeviceType, m_wFirmwareVersion, CapSection::Base);
  std::string rejected;
  const platform::PrivateProfile settings = ini->Snapshot();
  if (!settings.Problem().empty()) {
    // The settings file by its name: paths stay out of the log.
    LogPrint(9, " ===== ERROR:  CDevice::CDevice ZVCApi.ini %s: the presets are kept", settings.Problem().c_str());
  }
  if (!ApplyCapabilityOverrides(settings, section, CapSection::Base, m_Cap, &rejected)) {
    LogPrint(9, " ===== ERROR:  CDevice::CDevice [%s] fPixClkMHz=%s is not a pixel clock, %s MHz kept", section.c_str(),
             rejected.c_str(), FormatPixelClock(m_Cap.m_fPixClkMHz).c_str());
  }
}

void CDevice::CapabilityBuildFpga(uint16_t fpgaVersion) {
  m_wCapabilityFpgaVersion = fpgaVersion;
  ApplyFpgaPreset(m_Cap, m_nDeviceType, m_wFirmwareVersion, fpgaVersion);
  if (const CIni* ini = Library().pIni) {
    const std::string section = CapabilitySectionName(m_nDeviceType, fpgaVersion, CapSection::Fpga);
    ApplyCapabilityOverrides(ini->Snapshot(), section, CapSection::Fpga, m_Cap, nullptr);
  }
  DeriveClocks(m_Cap, fpgaVersion);
  for (const std::string& line : CapabilityDumpLines(m_Cap)) LogPrint(4, "%s", line.c_str());
}

void CDevice::CapabilityWriteBack() {
  // A missing device ran no presets: there is nothing of its own to show.
  const CIni* ini = Library().pIni;
  if (!m_bCapabilityBuilt || !Library().bIniOutput || ini == nullptr) return;
  WriteCapabilitySection(*ini, CapabilitySectionName(m_nDeviceType, m_wCapabilityFpgaVersion, CapSection::Fpga),
                         CapSection::Fpga, m_Cap);
  WriteCapabilitySection(*ini, CapabilitySectionName(m_nDeviceType, m_wFirmwareVersion, CapSection::Base),
                         CapSection::Base, m_Cap);
}

int CDevice::QueryFunction(int function, int* info) {
  return QueryCapability(m_Cap, m_wFpgaVersion, m_FpgaReg.IoMode, function, info);
}

}  // namespace zvc
