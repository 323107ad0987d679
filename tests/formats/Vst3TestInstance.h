/*
 * Opens the built VST3 module once per test run and builds connected component and controller
 * pairs from its factory, or from any other factory passed in. Vst3Module::get constructs the
 * single module on first use: the library is loaded, GetPluginFactory is looked up, the module
 * entry is called, and only then is the factory fetched. Vst3Instance creates both objects,
 * initializes them with no host context and cross-connects their connection points. Its destructor
 * undoes these steps in reverse, and unload releases the factory before exiting the module.
 */
#pragma once

// The built Porvenda.vst3 as a host holds it: the module, opened once for the
// whole test run, and instances of its component and controller.
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include "ModuleLibrary.h"

#include <stdexcept>

namespace Vst3Test
{
using namespace Steinberg;

class Vst3Module
{
public:
    static Vst3Module& get()
    {
        // A function-local static is built on the first call only; if its constructor throws, the
        // next call tries again.
        static Vst3Module module;
        return module;
    }

    IPluginFactory* factory = nullptr;

    void unload()
    {
        if (factory != nullptr)
            factory->release();
        // Nulled so that a repeated unload does not release the factory a second time.
        factory = nullptr;

        exitVst3Module (module);
    }

private:
    Vst3Module()
    {
        auto getFactory = module.symbol<IPluginFactory* (*)()> ("GetPluginFactory");
        // Short-circuit order: the module entry runs only once the factory symbol has been found.
        if (getFactory == nullptr || ! enterVst3Module (module))
            throw std::runtime_error ("the VST3 module has no usable entry points");

        factory = getFactory();
    }

    // Initialized before the constructor body runs, so the library is already open when the
    // symbols are looked up.
    ModuleLibrary module { PORVENDA_VST3_PATH };
};

template <typename Interface>
Interface* queryFrom (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    // Both a null object and any result other than kResultOk give nullptr, so callers check one
    // value.
    if (object == nullptr || object->queryInterface (iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

const TUID componentClass = INLINE_UID (0xABCDEF01, 0x9182FAEB, 0x486f6c77, 0x486f7076); // Holw, Hopv
const TUID controllerClass = INLINE_UID (0xABCDEF01, 0x1234ABCD, 0x486f6c77, 0x486f7076);

// A component and its controller, connected as a host connects them; from
// the built module, or from the factory of a client built into the program.
struct Vst3Instance
{
    Vst3Instance() : Vst3Instance (Vst3Module::get().factory) {}

    explicit Vst3Instance (IPluginFactory* factory)
    {
        void* object = nullptr;

        if (factory->createInstance (componentClass, Vst::IComponent_iid, &object) != kResultOk)
            throw std::runtime_error ("no component");
        component = static_cast<Vst::IComponent*> (object);

        if (factory->createInstance (controllerClass, Vst::IEditController_iid, &object) != kResultOk)
            throw std::runtime_error ("no controller");
        controller = static_cast<Vst::IEditController*> (object);

        // Both objects are initialized before their connection points are queried and connected.
        component->initialize (nullptr);
        controller->initialize (nullptr);

        componentPoint = queryFrom<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
        controllerPoint = queryFrom<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);
        // Connected in both directions, so messages can travel either way between the two objects.
        controllerPoint->connect (componentPoint);
        componentPoint->connect (controllerPoint);
    }

    ~Vst3Instance()
    {
        // Disconnects and releases the queried points first, then terminates the controller before
        // the component, then drops the created references.
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        componentPoint->release();
        controllerPoint->release();
        controller->terminate();
        component->terminate();
        controller->release();
        component->release();
    }

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};
} // namespace Vst3Test
