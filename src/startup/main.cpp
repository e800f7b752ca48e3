// haggleport: the classified-adverts door. main builds the machine and runs the call.
#include <cstdio>

int main() {
  std::puts("haggleport 1.41");
  return 0;
}
