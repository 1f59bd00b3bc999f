#include "platform/windows/clock_windows.h"

#include <windows.h>

namespace verdanix {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// The PC's timer runs at 1,193,182 Hz; the tone divides it by 1492.
constexpr DWORD kToneHz = 800;
constexpr DWORD kToneMs = 250;

}  // namespace

WindowsClock::WindowsClock() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);  // never fails on Windows XP and later
  ticks_per_second_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
}

std::int64_t WindowsClock::now_ns() {
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  const std::int64_t seconds = count.QuadPart / ticks_per_second_;
  const std::int64_t rest = count.QuadPart % ticks_per_second_;
  return seconds * kNsPerSecond + rest * kNsPerSecond / ticks_per_second_;
}

// Sleep may wake early or late by a timer period: sleep again until the deadline has passed.
void WindowsClock::sleep_until_ns(std::int64_t deadline) {
  for (std::int64_t now = now_ns(); now < deadline; now = now_ns()) {
    const std::int64_t left_ms = (deadline - now + 999'999) / 1'000'000;
    Sleep(static_cast<DWORD>(left_ms));
  }
}

bool WindowsClock::local_time(CalendarTime& time) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  time = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute};
  return true;
}

void WindowsSpeaker::start_tone() {
  stop_tone();
  tone_ = std::thread([] { Beep(kToneHz, kToneMs); });
}

void WindowsSpeaker::stop_tone() {
  if (tone_.joinable()) {
    tone_.join();
  }
}

}  // namespace verdanix
