#pragma once

// While one lives, the calling thread's sleeps end as close to their deadline as the system
// allows: a transfer's thousands of short pauses would otherwise each run long.
class ExactWakeups {
  public:
    ExactWakeups();
    ~ExactWakeups();
    ExactWakeups(const ExactWakeups&) = delete;
    ExactWakeups& operator=(const ExactWakeups&) = delete;

  private:
    int previous_ = 0;
};
