#pragma once
// A stand-in for a battle server on the device: it holds nothing and does nothing; battles go to
// the relay.
class LocalServer {};
