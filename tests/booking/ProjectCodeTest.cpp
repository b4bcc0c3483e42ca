// Placeholder: filled in by the change that brings these tests.
