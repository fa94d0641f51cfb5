# Installation rules are added with the install tests.
