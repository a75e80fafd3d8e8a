/*
 * Turns binning on or off without changing either skip: each field's skip mode is read from its
 * value and rewritten as that mode's plain or binned code.
 */
#include "sensors/skip_address_modes.h"

#include "ZVCApi.h"
#include "sensors/sensor.h"
#include "sensors/sensor_register_cache.h"

namespace zvc {

int SetSkipBinning(Sensor& d, const SensorRegisterMap& map, int rowField, const AddressModeCodes& rowCodes,
                   int columnField, const AddressModeCodes& columnCodes, bool on) {
  SensorWriteBatch batch(d, map);
  const int32_t rowMode = SkipModeOfCode(map.Value(d, rowField));
  if (const int ret = map.WriteField(d, rowField, rowCodes.For(rowMode, on)); ret != RET_SUCCESS) return ret;
  const int32_t columnMode = SkipModeOfCode(map.Value(d, columnField));
  const int ret = map.WriteField(d, columnField, columnCodes.For(columnMode, on));
  // A failed row or column write leaves the group state unchanged.
  if (ret == RET_SUCCESS) d.Registers().groupState = on;
  return ret;
}

}  // namespace zvc
