#pragma once

#include "TForm1.h"

#include <memory>

class TForm2;
class TForm3;
class TForm6;

// The program's windows, created in their fixed order and kept until it ends.
class Program {
public:
    explicit Program(const Seams& seams);
    ~Program();

    TForm1& mainWindow() { return *form1_; }
    TForm2& portDialog() { return *form2_; }
    TForm3& aboutBox() { return *form3_; }
    TForm6& configurator() { return *form6_; }

private:
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
    std::unique_ptr<TForm6> form6_;
};
