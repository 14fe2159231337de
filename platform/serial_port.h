// A serial line to a device such as a GSM modem, opened raw at 115200 baud, 8 data bits, no
// parity and one stop bit. Every read and write has a time limit, so a silent or unplugged
// device costs a bounded wait and never hangs the caller.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tandaro::serial {

class TSerialPort {
 public:
  // Opens the device at the path. The path must name a terminal character device (a serial
  // port or a pseudo-terminal); anything else is refused. IsOpen() tells the outcome.
  explicit TSerialPort(const std::string& path);
  ~TSerialPort();
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  bool IsOpen() const { return fd_ >= 0; }

  // Writes every byte as it is; false when the line did not take them within the limit.
  bool Write(std::string_view bytes, std::chrono::milliseconds limit);

  // Appends what arrives to `received` until `done(received)` holds or the limit passes.
  // Returns whether `done` held.
  bool ReadUntil(std::string& received, std::chrono::milliseconds limit,
                 const std::function<bool(const std::string&)>& done);

 private:
  int fd_ = -1;
};

// The serial ports a modem may sit on: the comma-separated paths of ORVANE_SERIAL_PORTS when it
// is set, even to nothing (tests point it at pseudo-terminals), else /dev/ttyUSB*, /dev/ttyACM* and /dev/ttyS*
// in that order, each sorted by name.
std::vector<std::string> SerialPortCandidates();

}  // namespace tandaro::serial
