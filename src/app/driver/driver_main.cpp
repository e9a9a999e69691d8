#include <iostream>

#include "app/driver/driver.hpp"

int main() {
    std::ios::sync_with_stdio(false);
    return orv::app::driver::run_driver(std::cin);
}
